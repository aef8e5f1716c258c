// A stage played as a test play without a screen, frame by frame, from keys
// given beforehand: what qv_trace prints and what the play fuzzer runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class cPlayScene;

// One run of frames with the same keys of player 1.
struct HEADLESSKEYS {
  int nFrames;
  uint16_t wDir;     // 1 left, 2 right, 4 up, 8 down
  uint16_t wButton;  // bit n: button n + 1
};

// The keys of frame f (0-based) from the runs; none after their end.
HEADLESSKEYS HeadlessKeysAt(const std::vector<HEADLESSKEYS> &runs, long f);

// The project's records from the game folder (the working folder), made from
// default\ as the player makes them on its first start; the name of the first
// that fails, else null.
const char *LoadHeadlessProject();

// Plays the loaded stage (g_StageData and its snapshot) from its set-up for at
// most nFrames frames. After every frame onFrame (frame number from 1, the
// scene) may stop the play by returning false; the result is then null.
// Otherwise how the play ended: "frames" (all played, or nothing to play),
// "clear", "timeout" or "miss", or "price" when the price check (g_pPriceCheck)
// flagged a play frame and stops at it; each play frame (one that ran the play
// state) is timed for it.
const char *PlayHeadless(const std::vector<HEADLESSKEYS> &keys, long nFrames,
                         const std::function<bool(long, cPlayScene &)> &onFrame);
