// The two decimal formatters shared by the rate measurement, the mode text and the status line.
#pragma once

#include <cstdint>

// Ten characters: the last number formatDigits wrote, most significant digit first.
extern char DigitBuffer[10];

// Writes value as ten zero-padded decimal digits into DigitBuffer.
void formatDigits(uint32_t value);

// Writes value modulo 10000 without leading zeros at out; returns the position after it.
char* appendNumber(uint32_t value, char* out);
