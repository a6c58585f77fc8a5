// The memory backend's controls: the platform of the offline renderer. The frame is shown into
// memory, the clock moves only when the caller sets it, and the sound buffer is played by the
// caller, who drains what the mixing thread wrote. Nothing fails on request; a display mode is
// accepted only when it is the one the caller chose. The sound controls (from resetSound on) are
// also the fake backend's, whose sound is this one with the fake's instrument linked in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memory {

// Thrown by sysExitProcess: the process would end here with this code.
struct ProcessExit {
  uint32_t code;
};

// Back to the start: no window, no display, the clock at 100000 ms, no sound.
void reset();

// The clock that sysMilliseconds reads.
void setTime(uint32_t milliseconds);

// The one display mode vidSetDisplayMode accepts.
void acceptMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);

// The shown frame: its mode and its rows, pitch bytes apart.
uint32_t frameWidth();
uint32_t frameHeight();
uint32_t frameBitsPerPixel();
const uint8_t* frameRow(int row);

// The text of the last message box, empty when none was shown.
const std::string& lastMessage();

// While playing, moves the play position on by bytes, wrapping at the buffer's end, and
// signals each registered event whose offset the position reaches on the way.
void playSound(uint32_t bytes);

// Waits until at least n buffer regions have been written and unlocked since the sound was
// reset; false after timeoutMs.
bool waitForWrites(int n, uint32_t timeoutMs = 10000);

// Copies length bytes of the buffer from offset while the mixing thread is held out.
void readSound(uint32_t offset, uint32_t length, uint8_t* out);

// The streaming buffer's bytes as they are now; only while no mixing thread writes them (before
// playing, after stopping, or after waitForWrites while the thread waits for its next signal).
const std::vector<uint8_t>& streamBytes();

// Back to no sound objects. Only while no mixing thread runs.
void resetSound();

}  // namespace memory
