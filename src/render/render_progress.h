// vabrix-render's progress bar: one line on standard error, redrawn in place, shown only when
// standard error is a terminal.
#pragma once

#include <cstdint>

// Draws the bar for `done` of `total` under the label `what`; ends the line when done reaches
// total. Nothing when standard error is not a terminal or total is 0.
void showProgress(const char* what, uint64_t done, uint64_t total);
