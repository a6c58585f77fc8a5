// Stand-ins for the music player, which is built next: no song ever opens.
#include "music/player.h"

void buildPlayerTables() {}

int32_t openSong(const uint8_t*, uint32_t, char*, WindowHandle, uint32_t, uint32_t, uint32_t) {
  return 5;
}

void closeSong() {}
