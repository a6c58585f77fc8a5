// Test helpers for the music player: a clean player and fake platform, and opening songs made
// with the XM writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "music/module.h"
#include "xm_writer/xm_writer.h"

// Closes any open song, resets the fake platform and brings the Module record back to its
// program-start state, then builds the player's tables.
void resetMusic();

// Opens a copy of the image held in a block of exactly its size (so that a read past its end is
// a fault the sanitizers see). The copy is kept by the caller unless the options lack 0x20, in
// which case it is a block of the platform's allocator, handed over to openSong.
int32_t openImage(const std::vector<uint8_t>& image, uint32_t options = 0x36,
                  char* titleOut = nullptr, uint32_t rate = 44100, uint32_t amplification = 7);
inline int32_t openSongImage(const xmw::Song& song, uint32_t options = 0x36) {
  return openImage(xmw::write(song).bytes, options);
}

// Index of a cell in the open song's patternBlock.
inline const NoteCell& patternCell(int firstCellOfPattern, int row, int channel) {
  return module
      .patternBlock[firstCellOfPattern + row * static_cast<int>(module.channelCount) + channel];
}

// The frames of a Sample record from start up to and including its guard frame.
std::vector<int16_t> framesWithGuard(const Sample& sample);

// A fixture whose tests start from a clean player and leave no song open.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override { resetMusic(); }
  void TearDown() override;
};
