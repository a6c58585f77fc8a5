// The output stream: the sound device, the looping streaming buffer in the format the options
// choose, its two position notifications and their events.
#include "audio/output_stream.h"

#include "audio/playback.h"
#include "music/module.h"
#include "music/player.h"
#include "platform/snd.h"

OutputStream outputStream;

void resetOutputStream() {
  outputStream = OutputStream{};
}

namespace {

// Releases what the stream step has set up so far, in the order a failed step undoes it.
void releaseAfterFailure(OutputStream& stream) {
  sndReleaseNotify(stream.notify);
  sndCloseEvent(stream.notifyEvents[1]);
  sndCloseEvent(stream.notifyEvents[0]);
  sndReleaseBuffer(stream.streamBuffer);
  sndReleaseBuffer(stream.primaryBuffer);
  sndReleaseDevice(stream.device);
  stream = OutputStream{};
}

}  // namespace

SoundFormat outputFormat(uint32_t rate, uint32_t options) {
  SoundFormat format;
  format.formatTag = 1;
  format.channels = (options & OpenOption::kStereo) != 0 ? 2 : 1;
  format.framesPerSecond = rate;
  format.bitsPerSample = (options & OpenOption::k16Bit) != 0 ? 16 : 8;
  format.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
  format.bytesPerSecond = rate * format.blockAlign;
  format.extraSize = 0;
  return format;
}

int32_t openOutputStream(WindowHandle window, uint32_t rate, uint32_t options) {
  OutputStream& stream = outputStream;
  stream = OutputStream{};

  if (sndCreateDevice(&stream.device) != 0) {
    stream.device = nullptr;
    releaseAfterFailure(stream);
    return OpenResult::kNoSoundBuffer;
  }
  if (sndSetCooperativeLevel(stream.device, window) != 0) {
    releaseAfterFailure(stream);
    return OpenResult::kNoSoundBuffer;
  }
  // The primary buffer is optional: without one the device mixes in its own format.
  if (sndCreatePrimaryBuffer(stream.device, &stream.primaryBuffer) != 0) {
    stream.primaryBuffer = nullptr;
  }

  if ((options & OpenOption::kHighPriority) != 0) module.playerFlags |= PlayerFlag::kHighPriority;
  if ((options & OpenOption::kStereo) != 0) module.playerFlags |= PlayerFlag::kStereo;
  if ((options & OpenOption::k16Bit) != 0) module.playerFlags |= PlayerFlag::k16Bit;
  const SoundFormat format = outputFormat(rate, options);
  uint32_t bufferBytes =
      (options & OpenOption::kLongBuffer) != 0 ? format.bytesPerSecond * 2 : format.bytesPerSecond;
  if ((options & (OpenOption::kLongBuffer | OpenOption::kShortBuffer)) ==
      OpenOption::kShortBuffer) {
    // An even number of output frames, so that the halves hold whole output frames.
    const uint32_t outputFrames =
        rate / 4 > kShortBufferLeastOutputFrames ? rate / 4 : kShortBufferLeastOutputFrames;
    bufferBytes = (outputFrames & ~1u) * format.blockAlign;
  }
  const uint32_t halfBufferBytes = bufferBytes / 2;

  if (stream.primaryBuffer != nullptr && sndSetFormat(stream.primaryBuffer, format) != 0) {
    sndReleaseBuffer(stream.primaryBuffer);
    stream.primaryBuffer = nullptr;
  }
  if (sndCreateStreamBuffer(stream.device, kStreamBufferFlags, bufferBytes, format,
                            &stream.streamBuffer) != 0) {
    stream.streamBuffer = nullptr;
    releaseAfterFailure(stream);
    return OpenResult::kNoSoundBuffer;
  }
  stream.notifyEvents[0] = sndCreateEvent();
  if (stream.notifyEvents[0] == nullptr) {
    releaseAfterFailure(stream);
    return OpenResult::kNoNotifyEvent;
  }
  stream.notifyEvents[1] = sndCreateEvent();
  if (stream.notifyEvents[1] == nullptr) {
    releaseAfterFailure(stream);
    return OpenResult::kNoNotifyEvent;
  }
  if (sndQueryNotify(stream.streamBuffer, &stream.notify) != 0) {
    stream.notify = nullptr;
    releaseAfterFailure(stream);
    return OpenResult::kNoNotification;
  }

  stream.notifyOffsets[0] = 0;
  stream.notifyOffsets[1] = halfBufferBytes;
  stream.waitList[0] = stream.notifyEvents[0];
  stream.waitList[1] = stream.notifyEvents[1];
  const SoundNotifyPosition positions[2] = {{stream.notifyOffsets[0], stream.notifyEvents[0]},
                                            {stream.notifyOffsets[1], stream.notifyEvents[1]}};
  (void)sndSetNotificationPositions(stream.notify, 2, positions);
  return OpenResult::kOpened;
}

void closeOutputStream() {
  // The thread must have ended before the objects it uses go.
  stopPlayback();
  OutputStream& stream = outputStream;
  sndReleaseNotify(stream.notify);
  sndReleaseBuffer(stream.streamBuffer);
  sndReleaseBuffer(stream.primaryBuffer);
  sndReleaseDevice(stream.device);
  sndCloseEvent(stream.notifyEvents[0]);
  sndCloseEvent(stream.notifyEvents[1]);
  stream = OutputStream{};
}
