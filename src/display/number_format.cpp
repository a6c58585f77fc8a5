// The two decimal formatters shared by the rate measurement, the mode text and the status line.
#include "display/number_format.h"

char DigitBuffer[10] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

void formatDigits(uint32_t value) {
  for (int i = 9; i >= 0; --i) {
    DigitBuffer[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

char* appendNumber(uint32_t value, char* out) {
  formatDigits(value);
  // Only the last four digits are written, leading zeros skipped.
  int i = 6;
  while (i < 10 && DigitBuffer[i] == '0') ++i;
  for (; i < 10; ++i) *out++ = DigitBuffer[i];
  return out;
}
