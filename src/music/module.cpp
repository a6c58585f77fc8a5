// The player's global record.
#include "music/module.h"

Module module;
