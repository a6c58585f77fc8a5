// Stand-ins for the output stream and playback control, which are built next: the stream opens
// with nothing behind it and playback is always refused.
#include "audio/output_stream.h"
#include "audio/playback.h"

int32_t openOutputStream(WindowHandle, uint32_t, uint32_t) {
  return 0;
}
void closeOutputStream() {}
int32_t startPlayback() {
  return 1;
}
void stopPlayback() {}
