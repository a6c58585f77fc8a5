// openSong and closeSong: the song's loading around the output stream's opening, and the one
// release path for both.
#include "audio/song_output.h"

#include "audio/output_stream.h"
#include "audio/playback.h"
#include "music/module.h"
#include "music/player.h"
#include "platform/sys.h"

namespace {

// Gives back what an open or the open song holds: the stream (playback first), then the
// song's memory.
void releaseSongAndStream() {
  closeOutputStream();
  releaseSongMemory();
}

}  // namespace

int32_t openSong(const uint8_t* song, uint32_t size, char* titleOut, WindowHandle window,
                 uint32_t rate, uint32_t options, uint32_t amplification) {
  closeSong();
  int32_t result = loadSongPatterns(song, size, titleOut, rate, options, amplification);
  if (result == OpenResult::kOpened) result = openOutputStream(window, rate, options);
  if (result == OpenResult::kOpened) result = loadSongInstruments(options, amplification);
  if (result != OpenResult::kOpened) releaseSongAndStream();
  // The song data is given back unless the caller keeps it.
  if (!(options & OpenOption::kKeepSong)) sysFreeBlock(const_cast<uint8_t*>(song));
  return result;
}

void closeSong() {
  // Playback ends first: while the mixing thread runs, the tick engine writes the flag byte too.
  // Without a song nothing plays, so this changes nothing then.
  stopPlayback();
  if (module.playerFlags & PlayerFlag::kNoSong) return;
  releaseSongAndStream();
}
