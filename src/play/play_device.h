// The sound device vabrix-play plays on (SDL).
#pragma once

#include <cstdint>
#include <string>

// The default output device's own rate: what SDL reports for it, else the rate it opens at when
// asked for 48000 Hz with the rate left to the device. 0 with the fault when no device opens.
uint32_t deviceRate(std::string& fault);

// The sound system's last fault, for the message when a device cannot be opened.
std::string deviceFault();
