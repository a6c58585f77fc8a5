// Stand-ins for playback control, which is built next: playback is always refused.
#include "audio/playback.h"

int32_t startPlayback() { return 1; }
void stopPlayback() {}
