// The sound device vabrix-play plays on, through SDL's audio subsystem.
#define SDL_MAIN_HANDLED
#include "play/play_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The sound libraries under SDL print their own failures while SDL tries one driver after
// another; the program's one message says what failed. Standard error is kept out meanwhile.
struct QuietErrors {
  int saved = dup(STDERR_FILENO);
  QuietErrors() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietErrors() {
    if (saved >= 0) {
      dup2(saved, STDERR_FILENO);
      close(saved);
    }
  }
};

}  // namespace

uint32_t deviceRate(std::string& fault) {
  SDL_SetMainReady();
  const QuietErrors quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fault = SDL_GetError();
    return 0;
  }
  uint32_t rate = 0;
  SDL_AudioSpec deviceFormat{};
  if (SDL_GetDefaultAudioInfo(nullptr, &deviceFormat, 0) == 0 && deviceFormat.freq > 0) {
    rate = static_cast<uint32_t>(deviceFormat.freq);
  } else {
    // The driver does not report it: opened with the rate left to it, the device says.
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device != 0) {
      rate = have.freq > 0 ? static_cast<uint32_t>(have.freq) : 48000;
      SDL_CloseAudioDevice(device);
    } else {
      fault = SDL_GetError();
    }
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return rate;
}

std::string deviceFault() {
  return SDL_GetError();
}
