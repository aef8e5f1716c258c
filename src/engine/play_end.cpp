// The end of a cleared stage: the score tally with its extra lives, the
// ranking places, the ranking entry with its display, and where the game goes
// next (the next part of a course, the world map, the challenge list, the
// title or the same stage again).
#include <cstdio>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/tables.h"
#include "core/paths.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/nested_loops.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_display.h"
#include "platform/fs.h"

namespace {

constexpr int kUnlimitedLives = 999999;
constexpr int kMaxLives = 99;
constexpr int kLifeIconFrames = 30;

enum { CHOICE_NEW = 0, CHOICE_CONTINUE = 1, CHOICE_CHALLENGE = 2, CHOICE_FREE = 3, CHOICE_REPLAY = 4 };
enum { SCENE_TITLE = 0, SCENE_WORLDMAP = 1, SCENE_CHALLENGE = 3, SCENE_PLAY = 4 };
enum { CLEAR_NEWROUND = 1, CLEAR_TITLE = 2 };

// The play mode's ranking configuration enables genre i.
bool ModeRanksGenre(int nMode, int i) {
  if (nMode < 0 || nMode >= (int)g_SystemData.m_RankingConfig.size()) return false;
  cRankingConfig &rc = g_SystemData.m_RankingConfig.At(nMode);
  return rc.m_bEnable && i < (int)rc.m_byGenre.size() && rc.m_byGenre.At(i) != 0;
}

bool StageRanksGenre(int i) {
  return i < (int)g_StageData.m_RankGenres.size() && g_StageData.m_RankGenres.At(i) != 0;
}

// A stage name from the project's data stays a relative path inside the game
// folder: no root, no drive, no climbing out.
bool IsConfinedName(const std::string &name) {
  if (name.empty() || IsAbsoluteProgramPath(name.c_str())) return false;
  for (const std::string &part : SplitProgramPath(name))
    if (part == ".." || part.find(':') != std::string::npos) return false;
  return true;
}

}  // namespace

int MakeNextStageName(std::string &out, int nPart) {
  out.clear();
  if (!g_PlayScene || !g_PlayShell.pfnSave()->bCourse || g_PlayScene->m_nNextPart == 0) return 0;
  const std::string &next = g_PlayScene->m_strNextStage;
  if (next.empty()) return g_PlayShell.pfnNextPartPath(out, nPart) ? 1 : (out.clear(), 0);
  // The command keeps the name with a final '.', as the save data keeps its key.
  std::string base = next;
  if (base.back() == '.') base.pop_back();
  if (!IsConfinedName(base)) {
    Report("%s : next stage outside the game folder", base.c_str());
    return 0;
  }
  char name[MAX_PATH];
  int n = std::snprintf(name, sizeof name, "%s.%s", base.c_str(), g_ExtTable[1]);
  if (n < 0 || n >= (int)sizeof name) return 0;
  if (FindLatestVersionFileStr(out, name, g_ExtTable[1])) return 1;
  out.clear();
  return 0;
}

int cPlayScene::IsLastPart(int nPart) {
  std::string path;
  return MakeNextStageName(path, nPart) ? 0 : 1;
}

void cPlayScene::EndPlay() {
  PlaySystemSE(14);
  TallyScore();
  m_bRankDone = 0;
  m_bRankIn = 0;
  m_vecRankPlace.assign(5, -1);
  const bool bCmdLine = g_PlayShell.pfnCmdLineStage() != 0;
  // Rankings wait for the end of a course.
  if (!bCmdLine && (!g_PlayShell.pfnRankingOn() || IsLastPart(m_nNextPart) == 0)) return;
  PLAYSAVE *save = g_PlayShell.pfnSave();
  m_vecRankValue.assign(5, 0);
  m_vecRankValue.At(0) = save->nScore;
  for (int i = 0; i < 4; ++i) m_vecRankValue.At(i + 1) = save->nTally[i];
  if (g_PlayShell.pfnFromEditor()) return;
  const int nMode = g_PlayShell.pfnPlayMode();
  for (int i = 0; i < 5; ++i) {
    if (!ModeRanksGenre(nMode, i) || !StageRanksGenre(i)) continue;
    m_vecRankPlace.At(i) = g_PlayShell.pfnFindRank(i, m_vecRankValue.At(i));
    if (m_vecRankPlace.At(i) != -1) m_bRankIn = 1;
  }
}

void cPlayScene::TallyScore() {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  const int nOld = save->nScore;
  // The sums grow over a whole course: they stop at the top instead of wrapping.
  auto add = [](int32_t &sum, int v) { sum = ClampInt64((int64_t)sum + v, INT_MIN, INT_MAX); };
  add(save->nScore, save->nStageScore);
  if (!m_bNoTimeLimit) add(save->nTally[0], m_nTime);
  add(save->nTally[1], m_nPlayTime);
  if (!g_HeroList.empty()) {
    add(save->nTally[2], g_HeroList.At(0).m_nHp);
    add(save->nTally[3], g_HeroList.At(0).m_nSp);
  }
  const int d = g_SystemData.m_nExtraLifeScore;
  if (save->nLives == kUnlimitedLives || !g_SystemData.m_bExtraLife || d == 0) return;
  // A tally that lowers the score gives no lives and takes none.
  const int64_t nSteps = (int64_t)save->nScore / d - (int64_t)nOld / d;
  // After 99 steps the lives are at their top whatever they were: the steps
  // past them would only hold the game (for hours with a tiny score step).
  const int nShown = (int)(nSteps < kMaxLives ? nSteps : kMaxLives);
  if (nSteps > nShown)
    Report("score tally: %lld extra-life steps, the first %d shown", (long long)nSteps, nShown);
  for (int i = 0; i < nShown; ++i) {
    if (save->nLives < kMaxLives) ++save->nLives;
    PlaySystemSE(15);
    // A closing window shows nothing more: the close that waited for the
    // last display is asked for again, and no further life follows.
    if (m_bClosing) {
      RequestMainWindowClose();
      return;
    }
    void *pIcon = g_FlowDisplay.pfnShowLifeIcon(kLifeIconFrames);
    m_Wait.Set(4, 0, kLifeIconFrames, 0);
    RunNestedLoop(thPause, PauseLoop, this, 1);
    g_FlowDisplay.pfnRemoveMessage(pIcon);
    if (m_bClosing) {
      RequestMainWindowClose();
      return;
    }
    while (!g_PlayShell.pfnAppActive() && !QuitRequested()) Sleep(1);
  }
}

void cPlayScene::EnterRanking() {
  if (!g_PlayShell.pfnRankingOn() || !m_bRankIn || m_bRankDone) return;
  const int nOption = g_PlayShell.pfnRankEntryMode();
  if (nOption == 1 || nOption == 3) {
    g_PlayShell.pfnRankName(1, m_strRankName);
  } else {
    g_PlayShell.pfnRankName(0, m_strRankName);
    g_PlayShell.pfnNameEntry();
    // The window closed over the dialog: nothing is entered.
    if (QuitRequested()) return;
    g_PlayShell.pfnSetLastRankName(m_strRankName);
  }
  PlaySystemSE(16);
  for (int i = 0; i < 5; ++i)
    if (m_vecRankPlace.At(i) != -1) g_PlayShell.pfnAddRankEntry(i, m_strRankName, m_vecRankValue.At(i));
  // A failed write has its report line from the writer; the display still follows.
  g_PlayShell.pfnSaveRanking();
  m_bRankDone = 1;
  RunNestedLoop(thRanking, RankingLoop, this, 1);
}

// The next part of a course, loaded: 1 to play it (the part number is the
// new part's), 0 when the course has no further part.
static int ContinueCourse(cPlayScene &scene) {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  if (!save->bCourse || scene.m_nNextPart == 0) return 0;
  save->nPartNo = scene.m_nNextPart;
  std::string path;
  if (!MakeNextStageName(path, scene.m_nNextPart) || !g_PlayShell.pfnLoadStage(path.c_str())) return 0;
  g_PlayShell.pfnClearReplays();
  return 1;
}

int cPlayScene::DecideNextScene() {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  if (g_StageData.m_bCarryOut) {
    for (int i = 0; i < (int)g_HeroList.size(); ++i) {
      cHero &h = g_HeroList.At(i);
      g_PlayShell.pfnStoreCharaState(i, h.m_EdChara, h.m_nHp, h.m_nSp, h.m_CharaEffect.m_sEffect,
                                     (uint8_t)h.m_CharaEffect.m_nMode, (uint8_t)h.m_CharaEffect.m_bLoop, m_nTime,
                                     save->nLives, save->nStageBgm);
    }
  }
  const int nSaved = save->nPartNo;
  switch (g_PlayShell.pfnTitleChoice()) {
    case CHOICE_NEW:
    case CHOICE_CONTINUE:
      if (ContinueCourse(*this)) return SCENE_PLAY;
      g_PlayShell.pfnAddClearedStage(save->nScore);
      switch (g_PlayShell.pfnClearAction()) {
        case CLEAR_NEWROUND:
          g_PlayShell.pfnNewRound();
          save->nPartNo = nSaved;
          return SCENE_WORLDMAP;
        case CLEAR_TITLE:
          g_PlayShell.pfnSetMenuCursor(g_PlayShell.pfnTitleChoice());
          return SCENE_TITLE;
        default:
          save->nPartNo = nSaved;
          return SCENE_WORLDMAP;
      }
    case CHOICE_CHALLENGE: {
      if (ContinueCourse(*this)) return SCENE_PLAY;
      // A failed write has its report line from the writer.
      if (g_PlayShell.pfnChallengeClear(save->nScore) < 0) Report("the challenge list has no entry for this stage");
      save->nPartNo = nSaved;
      return SCENE_CHALLENGE;
    }
    case CHOICE_FREE:
      if (!save->bCourse || g_PlayShell.pfnCmdLineStage()) {
        save->bStartCarry = 0;
        return SCENE_PLAY;
      }
      if (ContinueCourse(*this)) return SCENE_PLAY;
      save->nPartNo = nSaved;
      return SCENE_TITLE;
    case CHOICE_REPLAY:
      g_PlayShell.pfnRestoreStatus(1);
      return SCENE_PLAY;
    default: return SCENE_CHALLENGE;
  }
}
