// The player's global record.
#include "music/module.h"

Module module;

void resetModule() {
  static const Module fresh{};
  module = fresh;
}
