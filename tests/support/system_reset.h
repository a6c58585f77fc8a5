// Brings every global record of the system and the fake platform back to its initial state,
// so that each test starts as a freshly started process.
#pragma once

#include <cstdint>
#include <optional>

void resetSystem();

// Runs the loader's entry until the process would end; returns the exit code.
uint32_t runIntroToExit();
