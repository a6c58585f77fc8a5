// Process services: clock, exit, message box, command line, memory blocks, thread priority.
// Every backend implements all of these; the core calls nothing else of the system.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Milliseconds since an arbitrary start, as an unsigned 32-bit count that wraps.
uint32_t sysMilliseconds();

// Ends the process with the exit code; never returns.
[[noreturn]] void sysExitProcess(uint32_t code);

// Shows a modal box with the text, the caption and an OK button; returns once it is closed.
void sysMessageBox(const char* text, const char* caption);

// The command line, zero-terminated, the program path first (double-quoted as Windows gives it).
const char* sysCommandLine();

// The program's module handle.
ModuleHandle sysModuleHandle();

// Raises the calling thread to the highest normal priority; the result is not reported.
void sysRaiseThreadPriority();

// A fixed memory block of the given size, not zero-filled, or null when none can be had.
void* sysAllocBlock(uint32_t size);

// Gives back a block from sysAllocBlock; null is ignored.
void sysFreeBlock(void* block);
