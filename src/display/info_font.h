// The info bar's 8x10 font, its expansion into frame colours, the glyph blitters and the
// two decimal formatters shared with the shell.
#pragma once

#include <cstdint>

// Ten characters: the last number formatDigits wrote, most significant digit first.
extern char digitBuffer[10];

// Writes value as ten zero-padded decimal digits into digitBuffer.
void formatDigits(uint32_t value);

// Writes value modulo 10000 without leading zeros at out; returns the position after it.
char* appendNumber(uint32_t value, char* out);

// Expands the packed font into one byte per pixel in FrameInfo's ink and paper colours.
void expandInfoFont();

// The glyph number of a character; 0 (blank) for a character outside the set.
int32_t glyphNumber(char c);
