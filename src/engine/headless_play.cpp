/*
 * Loads a project's tables and plays a stage by calling the scene's Main once per frame with
 * scripted keys in player 1's input. LoadHeadlessProject has to succeed before PlayHeadless, which
 * creates the scene, publishes it in g_PlayScene and deletes it before returning. After each frame
 * the end conditions are tested in a fixed order, so the earlier one names the result.
 */
#include "engine/headless_play.h"

#include "core/default_data.h"
#include "core/globals.h"
#include "core/tables.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/system_data.h"
#include "engine/hero.h"
#include "engine/message.h"
#include "engine/play_scene.h"
#include "engine/price_check.h"
#include "engine/play_shell.h"
#include "media/input/input.h"
#include "platform/window.h"

// With runs of 10 and 5 frames, f = 12 passes the first run, becomes 2 and falls in the second; f
// = 15 is past both.
HEADLESSKEYS HeadlessKeysAt(const std::vector<HEADLESSKEYS> &runs, long f) {
  for (const HEADLESSKEYS &r : runs) {
    if (f < r.nFrames) return r;
    f -= r.nFrames;
  }
  return {0, 0, 0};
}

const char *LoadHeadlessProject() {
  // A game folder the player never started holds only default\: make data\ as the player would.
  SetMessageBoxScript({IDYES});
  if (!CreateDefaultData(nullptr)) return "data\\ (and no default\\ to make it from)";
  if (!g_Database.LoadAll()) return "the database";
  // Setup of a reverse effect run reads these copies and exchanges start and end in them, so they
  // must exist before the run tables are made.
  g_Database.CopyReverseTables();
  MakeAnimePatternTable(g_AnimePatterns);
  MakeEffectPatternTable(g_EffectPatterns);
  MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
  MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
  if (!g_SystemData.LoadFile(g_PathTable[35])) return g_PathTable[35];
  if (!g_CommonPalette.LoadFile(g_PathTable[7])) return g_PathTable[7];
  return nullptr;
}

namespace {
int TestPlay() { return 1; }
}  // namespace

const char *PlayHeadless(const std::vector<HEADLESSKEYS> &keys, long nFrames,
                         const std::function<bool(long, cPlayScene &)> &onFrame) {
  g_PlayShell.pfnCmdLineStage = TestPlay;
  const cHeadlessMsgFont msgFont;
  cPlayScene *scene = new cPlayScene;
  g_PlayScene = scene;
  const char *end = "frames";
  for (long f = 1; f <= nFrames; ++f) {
    HEADLESSKEYS k = HeadlessKeysAt(keys, f - 1);
    g_Inputs.At(0).m_wDir = k.wDir;
    g_Inputs.At(0).m_wButton = k.wButton;
    // Taken before Main, so that only a death during this frame ends the play.
    int wasDead = g_HeroList.empty() ? 0 : g_HeroList.At(0).m_bDead;
    // The price check counts the frame's own work, not what is done with it after.
    const long nPlayFrame = scene->m_nFrame;
    // The set-up of the first frame is not play: only a frame in the play state is counted.
    const bool bCounted = g_pPriceCheck && scene->m_nState == 2;
    if (bCounted) g_pPriceCheck->BeginFrame(f);
    scene->Main();
    if (bCounted) g_pPriceCheck->EndFrame();
    // The verdict is kept until onFrame has seen the frame; if onFrame stops the play as well, the
    // result is null and not "price".
    const bool bPriceStop =
        bCounted && scene->m_nFrame != nPlayFrame && !g_pPriceCheck->Frame(f, g_nFrameWorkGuard);
    if (onFrame && !onFrame(f, *scene)) {
      end = nullptr;
      break;
    }
    if (bPriceStop) {
      end = "price";
      break;
    }
    // An inert scene has nothing to play and leaves the result at "frames".
    if (scene->m_bInert) break;
    if (scene->m_nState == 4) {
      end = "clear";
      break;
    }
    if (!wasDead && !g_HeroList.empty() && g_HeroList.At(0).m_bDead) {
      end = (!scene->m_bNoTimeLimit && scene->m_nTime == 0) ? "timeout" : "miss";
      break;
    }
  }
  delete scene;
  g_PlayScene = nullptr;
  return end;
}
