/*
 * Returns the player and fake platform to a clean state and opens song images from buffers of
 * exactly their size. The fixture's tear-down closes the song and checks that no platform memory
 * block is still live.
 */
#include "support/music_fixtures.h"

#include <cstring>
#include <memory>

#include "audio/song_output.h"
#include "music/player.h"
#include "platform/fake/fake_platform.h"
#include "platform/sys.h"

void resetMusic() {
  closeSong();
  fake::reset();
  resetModule();
  buildPlayerTables();
}

int32_t openImage(const std::vector<uint8_t>& image, uint32_t options, char* titleOut,
                  uint32_t rate, uint32_t amplification) {
  const uint32_t size = static_cast<uint32_t>(image.size());
  // With kKeepSong the copy belongs to this function's unique_ptr and is freed when it returns;
  // otherwise it goes into a platform block passed to openSong.
  if (options & OpenOption::kKeepSong) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size > 0) std::memcpy(copy.get(), image.data(), size);
    return openSong(copy.get(), size, titleOut, nullptr, rate, options, amplification);
  }
  auto* block = static_cast<uint8_t*>(sysAllocBlock(size));
  if (size > 0) std::memcpy(block, image.data(), size);
  return openSong(block, size, titleOut, nullptr, rate, options, amplification);
}

std::vector<int16_t> framesWithGuard(const Sample& sample) {
  // end points at the guard frame, so end + 1 makes the range include it.
  return std::vector<int16_t>(sample.start, sample.end + 1);
}

void MusicTest::TearDown() {
  closeSong();
  EXPECT_TRUE(fake::state().liveBlocks.empty()) << "memory blocks left after closeSong";
}
