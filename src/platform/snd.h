// Sound output, thread and event services: a looping two-half buffer, position notifications,
// auto-reset events and one thread. Results are 0 on success unless said otherwise.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct SoundDevice;
struct SoundBuffer;
struct SoundNotify;
struct ThreadObject;
struct EventObject;
using ThreadHandle = ThreadObject*;
using EventHandle = EventObject*;

// The operations themselves are declared below by the audio output's author.
