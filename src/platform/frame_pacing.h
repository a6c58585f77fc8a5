// Frame pacing shared by the display backends: a fixed schedule of refresh starts on any
// monotonic clock counted in microseconds, the test of whether a driver call waited for the
// vertical blank, and the line the frame trace writes for each presented refresh. (How many
// frames the intro composes for each refresh is platform/animation_schedule.h's.) Pure integer
// code with no clock or system call of its own, so that a test can drive it with a made-up clock.
//
// A backend's vertical-blank wait returns at the start of the next refresh once per present. Where
// the driver's own wait (a present with vsync, or the system's vertical-blank wait) blocks, the
// backend adds nothing; where it returns early, the backend sleeps until the refresh the schedule
// gives: each refresh starts one period after the previous one.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDefaultRefreshHz = 60;
inline constexpr uint32_t kMinRefreshHz = 20;
inline constexpr uint32_t kMaxRefreshHz = 500;

struct FramePacing {
  uint32_t refreshHz = kDefaultRefreshHz;
  uint32_t periodMicros = 1000000 / kDefaultRefreshHz;  // whole microseconds of one refresh
  uint32_t periodRest = 1000000 % kDefaultRefreshHz;    // the rest, in 1/refreshHz microseconds
  uint32_t restCarried = 0;    // the rests added up so far, always below refreshHz
  uint64_t refreshStart = 0;   // start of the refresh the current frame is due at
  uint64_t lastReturn = 0;     // when the driver's last reported call returned
  bool started = false;        // refreshStart holds a refresh
  bool returnSeen = false;     // lastReturn holds a return
  bool presentWaited = false;  // the last present was seen to wait for the blank
  bool sleptBefore = false;    // the backend slept before the present now being made
};

// A schedule for a display of the given refresh rate; a rate outside 20 to 500 Hz (0 when the
// display does not say) counts as 60 Hz.
FramePacing framePacingFor(int32_t refreshHz);

// The start of the refresh that the next frame will reach, without moving the schedule: what
// framePacingNextRefresh would return now (now itself before the schedule starts and when the
// frame is more than a refresh late). The animation's schedule counts its frames to this refresh.
uint64_t framePacingUpcomingRefresh(const FramePacing& pacing, uint64_t now);

// Advances the schedule by one refresh and returns the start of that refresh. The first call
// starts the schedule at now; a call more than one refresh late starts it again at now, so a
// stall is not made up for by a burst of presents. Consecutive starts are exactly one period
// apart on average (the fraction of a microsecond is carried), so the presents per second equal
// the refresh rate.
uint64_t framePacingNextRefresh(FramePacing& pacing, uint64_t now);

// Whether a driver call, from when it was issued to when it returned, plainly waited for the
// vertical blank: it took at least half a refresh and returned at least seven eighths of a
// refresh after the previous reported return (a driver that waits for the blank never returns
// twice within one refresh). If so the current refresh is taken to have started `anchorAhead`
// microseconds before that return.
bool framePacingDriverWaited(FramePacing& pacing, uint64_t issued, uint64_t returned,
                             uint64_t anchorAhead);

// For a backend whose present may itself wait for the blank (vsync): called at the start of the
// vertical-blank wait, returns the time to sleep until (now when there is nothing to wait for).
// After a present that was seen to wait, the next one waits as well: sleeping too would spend two
// refreshes on one frame, so the answer is now. Otherwise it is the schedule's next refresh.
uint64_t framePacingBeforePresent(FramePacing& pacing, uint64_t now);

// For the same backend: reports the present, from issue to return. Only a present made without a
// sleep before it counts as seen to wait (one made straight after a sleep may have waited for a
// blank the sleep had nearly reached). A present seen to wait anchors the schedule a quarter of a
// refresh ahead of its return, so that the schedule's later starts fall just before the blanks
// the driver waits for, and a sleep until one of them never makes the present miss its blank.
void framePacingAfterPresent(FramePacing& pacing, uint64_t issued, uint64_t returned);

// For a backend with a vertical-blank wait of its own, followed by an immediate copy: reports
// that wait, from issue (right after the frame was composed) to return, and returns the time to
// sleep until before the copy: now when the driver waited for the blank (the schedule then
// starts this refresh at the return), otherwise the schedule's next refresh.
uint64_t framePacingAfterBlankWait(FramePacing& pacing, uint64_t issued, uint64_t returned);

// Microseconds from a count of a clock that ticks `frequency` times a second, without overflow.
uint64_t framePacingMicros(uint64_t count, uint64_t frequency);

// The frame trace: one line per presented refresh,
// "<refresh> <time_us> <slept_us> <driver_us> <shown>", where refresh counts the presents from 0,
// time_us is the time of the present since the trace began, slept_us how long the backend slept
// before it for the schedule, driver_us how long the driver's own wait took, and shown the number
// of the composed frame on screen (counted from 0; the same on consecutive lines while a frame
// stays for more than one refresh).
inline constexpr int kFrameTraceLineMax = 128;
inline constexpr const char* kFrameTraceHeader = "# refresh time_us slept_us driver_us shown\n";

// Writes the line, with its newline and a terminator, into `line` (kFrameTraceLineMax bytes);
// returns its length without the terminator.
int framePacingTraceLine(char* line, uint32_t refresh, uint64_t timeMicros, uint64_t sleptMicros,
                         uint64_t driverMicros, uint64_t shown);
