// The end of a cleared stage and the nested loops that hold play: the tally
// with its extra lives, the ranking places and entry, the next-scene choice,
// and PauseLoop and RankingLoop driven by scripted frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/thread.h"
#include "engine/engine_world.h"
#include "engine/nested_loops.h"
#include "flow/flow_display.h"
#include "platform/input.h"
#include "platform/msg.h"
#include "test_support.h"

namespace {

// What the stage end asked of the shell and the screen.
struct Seen {
  // RecordSE fills this from the wParam of each WM_PLAY_SE, so the tests compare plain sound
  // numbers such as 15 for an extra life.
  std::vector<int> se;                  // system sounds, in order
  std::vector<uint16_t> buttons;        // player 1's buttons at each polled frame (then none)
  // Counts the calls of ScriptedInput, and its value before the call indexes the script: the first
  // poll is number 0. closeAtPoll and replayKeyAtPoll use the same numbering.
  int polls = 0;
  int presents = 0;
  int closeAtPoll = -1;                 // the scene starts closing at this poll
  int replayKeyAtPoll = -1;             // the replay-save key is handled at this poll
  int lifeIcons = 0, removed = 0;
  std::vector<std::pair<int, int>> rankDraws;  // genre, mark
  int genre = 0;
  std::vector<std::string> entries;     // "genre:name:value"
  int saves = 0, nameDialogs = 0;
  // Starts as a recognisable name, so a test can tell whether SetLastName was called: "LST"
  // afterwards means the last name was left alone.
  std::string lastName = "LST";
  // The shell's side of the next-scene choice.
  int partFound = 0, loadOk = 1, clearAction = 0;
  int cleared = 0, challenge = 0, newRounds = 0, replaysCleared = 0, restored = -1, cursor = -1, stored = 0;
};
// The hooks are plain function pointers and carry no state, so they reach the running test through
// this pointer. Apart from RecordSE, which tests it, the recorders use it unchecked and may run
// only between the fixture's constructor and destructor.
Seen *g_pSeen = nullptr;

// A clock that moves 100 ms at every look, so that the closing grace of the
// pause loop passes without waiting for it.
std::atomic<DWORD> s_dwFakeNow{0};
// Returns the time after the step, so a clock started at 0 first reads 100. It is atomic because a
// loop on the pause thread may look at it while the test thread does too.
DWORD FakeClock() { return s_dwFakeNow += 100; }
// Sets the start time before it installs the clock, so no look sees a value left by an earlier
// test. Going out of scope removes the test clock.
struct ScopedFakeClock {
  explicit ScopedFakeClock(DWORD start) {
    s_dwFakeNow = start;
    SetTestClock(FakeClock);
  }
  ~ScopedFakeClock() { SetTestClock(nullptr); }
};

LRESULT RecordSE(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_PLAY_SE && g_pSeen) g_pSeen->se.push_back((int)wParam);
  return 0;
}

int Count(const std::vector<int> &v, int x) { return (int)std::count(v.begin(), v.end(), x); }

// Stands for one frame's input poll. The close is raised before the button is handed over, so it
// falls inside that same frame. Past the end of the script the button is 0: with {0, 0, 1} the
// third poll sees the press and the fourth sees it released.
void ScriptedInput(cVector<cInput> &inputs) {
  Seen &s = *g_pSeen;
  const int n = s.polls++;
  if (n == s.closeAtPoll) g_PlayScene->m_bClosing = 1;
  if (!inputs.empty()) inputs.At(0).m_wButton = n < (int)s.buttons.size() ? s.buttons[(size_t)n] : 0;
}
void CountPresent() { ++g_pSeen->presents; }
// ScriptedInput has already counted the current frame's poll, hence the minus one. It must be
// asked after that poll: before the first one, polls - 1 is -1 and would equal the default that
// stands for no key.
int ReplayKey() { return g_pSeen->polls - 1 == g_pSeen->replayKeyAtPoll ? 1 : 0; }
// The address of the record serves as the icon's handle. RemoveMessage counts just this pointer,
// so equal counts of shown and removed icons mean that the handle given out here came back.
void *LifeIcon(int nFrames) {
  EXPECT_EQ(nFrames, 30);
  ++g_pSeen->lifeIcons;
  return g_pSeen;
}
void RemoveMessage(void *p) {
  if (p == g_pSeen) ++g_pSeen->removed;
}
int RankGenre() { return g_pSeen->genre; }
// Steps through the genres the free-play configuration enables.
void ShiftGenre(int nStep) {
  // Reads the free-play switches whatever the play mode is, so a test that steps through genres
  // sets the play mode to free as well. At least one genre must be on, or the searches below do
  // not end.
  const cVector<uint8_t> &on = g_SystemData.m_RankingConfig.At(PLAYMODE_FREE).m_byGenre;
  int &g = g_pSeen->genre;
  // Step 0 settles on a genre without leaving one that is on: with just genre 2 on, it moves from
  // 0 to 2 and then stays there.
  if (nStep == 0) {
    while (!on.At(g)) g = (g + 1) % 5;
    return;
  }
  // Moves before it tests, so the current genre is left even when it is on. With {1, 1, 0, 0, 1}
  // the order is 0, 1, 4 and 0 again; with a single genre on, it comes round to the same one. The
  // sign of the step makes no difference.
  do g = (g + 1) % 5;
  while (!on.At(g));
}
void DrawRanking(int x, int y, int nGenre, int nMark) {
  EXPECT_EQ(x, 184);
  EXPECT_EQ(y, 64);
  g_pSeen->rankDraws.push_back({nGenre, nMark});
}
void AddEntry(int nGenre, const std::string &name, int nValue) {
  g_pSeen->entries.push_back(std::to_string(nGenre) + ":" + name + ":" + std::to_string(nValue));
}
int SaveRanking() { return ++g_pSeen->saves, 1; }
void RankName(int bFixed, std::string &name) { name = bFixed ? "FIX" : g_pSeen->lastName; }
void SetLastName(const std::string &name) { g_pSeen->lastName = name; }
// The dialog hands its result over through the scene's m_strRankName and not as a return value, so
// the entries must pick the name up from there.
void NameDialog() {
  ++g_pSeen->nameDialogs;
  g_PlayScene->m_strRankName = "NEW";
}
// On failure out is left untouched. A found part gets a path built from its number, and whether
// that path can be loaded is decided separately by loadOk.
int NextPart(std::string &out, int nPart) {
  if (!g_pSeen->partFound) return 0;
  out = "data\\lvlx\\course-" + std::to_string(nPart) + ".lvlx_782";
  return 1;
}
int LoadStage(const char *) { return g_pSeen->loadOk; }
void Cleared(int) { ++g_pSeen->cleared; }
int ChallengeClear(int) { return ++g_pSeen->challenge, 1; }
int ClearAction() { return g_pSeen->clearAction; }
void NewRound() { ++g_pSeen->newRounds; }
void ClearReplays() { ++g_pSeen->replaysCleared; }
void Restore(int b) { g_pSeen->restored = b; }
void SetCursor(int n) { g_pSeen->cursor = n; }
// One value is enough to show that the hero's state arrived, so the hit points are kept and the
// rest is dropped.
void StoreState(int, const cEdChara &, int nHp, int, int16_t, uint8_t, uint8_t, int, int, int) {
  g_pSeen->stored = nHp;
}

// A stage with a hero, played; the shell and the screen answered by the
// recorders above. Everything is put back when it goes.
class StageEnd : public ::testing::Test {
protected:
  StageEnd() {
    g_pSeen = &seen;
    w.Hero(2, 5);
    w.Floor(7);
    w.Start();
    PLAYSHELL &s = g_PlayShell;
    s.pfnUpdateInput = ScriptedInput;
    s.pfnPresent = CountPresent;
    s.pfnCheckReplaySaveKey = ReplayKey;
    s.pfnRankingGenre = RankGenre;
    s.pfnShiftRankingGenre = ShiftGenre;
    s.pfnDrawRanking = DrawRanking;
    s.pfnAddRankEntry = AddEntry;
    s.pfnSaveRanking = SaveRanking;
    s.pfnRankName = RankName;
    s.pfnSetLastRankName = SetLastName;
    s.pfnNameEntry = NameDialog;
    s.pfnNextPartPath = NextPart;
    s.pfnLoadStage = LoadStage;
    s.pfnAddClearedStage = Cleared;
    s.pfnChallengeClear = ChallengeClear;
    s.pfnClearAction = ClearAction;
    s.pfnNewRound = NewRound;
    s.pfnClearReplays = ClearReplays;
    s.pfnRestoreStatus = Restore;
    s.pfnSetMenuCursor = SetCursor;
    s.pfnStoreCharaState = StoreState;
    g_FlowDisplay.pfnShowLifeIcon = LifeIcon;
    g_FlowDisplay.pfnRemoveMessage = RemoveMessage;
    // Starts each test with no button latched and no history, so a press from earlier input cannot
    // count as held in the first scripted frame.
    g_Inputs.At(0).m_bButtonLatch = 0;
    g_Inputs.At(0).ClearHistory();
  }
  // The body runs before the members go, so g_hMainWnd is still this fixture's window here, and
  // m_Wnd puts the former handle back afterwards. g_pSeen is cleared last, because destroying the
  // window still sends messages to RecordSE.
  ~StageEnd() override {
    DestroyWindow(g_hMainWnd);
    ResetFlowDisplay();
    g_pSeen = nullptr;
  }
  PLAYSAVE &save() { return *g_PlayShell.pfnSave(); }
  cPlayScene &scene() { return *w.scene; }

  EngineWorld w;
  Seen seen;
  ScopedValue<HWND> m_Wnd{g_hMainWnd, CreateWindowHandle(RecordSE)};
};

// Lives come from the score steps crossed, not from the stage score alone: 950 to 1250 by 100
// passes 1000, 1100 and 1200, which is 12 - 9 = 3. The top for lives and the top for displays are
// separate: 98 lives with three steps end at 99 and still show three icons. The value 999999 means
// unlimited lives, and it is neither raised nor shown.
TEST_F(StageEnd, TallyGivesALifePerScoreStepEachShownThirtyFrames) {
  const struct {
    const char *name;
    int nOld, nStage, nStep, nLives, bOn;
    int nScore, nLivesAfter, nIcons;
  } rows[] = {
      {"950 to 1250 by 100", 950, 300, 100, 3, 1, 1250, 6, 3},
      {"lives stay at 99", 950, 300, 100, 98, 1, 1250, 99, 3},
      {"unlimited lives", 950, 300, 100, 999999, 1, 1250, 999999, 0},
      {"extra lives off", 950, 300, 100, 3, 0, 1250, 3, 0},
      {"no score step", 950, 300, 0, 3, 1, 1250, 3, 0},
      {"a lowered score", 1250, -300, 100, 3, 1, 950, 3, 0},
      {"the sum stops at its top", INT_MAX - 5, 999999, 0, 3, 1, INT_MAX, 3, 0},
      // 999999 steps: after 99 the lives are at their top, so no more are shown.
      {"a score step of 1", 0, 999999, 1, 3, 1, 999999, 99, 99},
      {"99 steps all shown", 0, 99, 1, 0, 1, 99, 99, 99},
      {"a negative step gives nothing", 0, 999999, -1, 3, 1, 999999, 3, 0},
  };
  for (const auto &r : rows) {
    // Assigns into the same object, so g_pSeen stays valid while all counts and scripts go back to
    // their defaults.
    seen = Seen();
    save().nScore = r.nOld;
    save().nStageScore = r.nStage;
    save().nLives = r.nLives;
    g_SystemData.m_bExtraLife = r.bOn;
    g_SystemData.m_nExtraLifeScore = r.nStep;
    scene().TallyScore();
    EXPECT_EQ(save().nScore, r.nScore) << r.name;
    EXPECT_EQ(save().nLives, r.nLivesAfter) << r.name;
    EXPECT_EQ(seen.lifeIcons, r.nIcons) << r.name;
    EXPECT_EQ(seen.removed, r.nIcons) << r.name;
    EXPECT_EQ(Count(seen.se, 15), r.nIcons) << r.name;
    // Each display is a wait of 30 drawn frames on the pause thread.
    EXPECT_EQ(seen.presents, 30 * r.nIcons) << r.name;
    // The wait is set up by a display, so without an icon its kind says nothing about this row.
    if (r.nIcons) {
      EXPECT_EQ(scene().m_Wait.m_nKind, 4) << r.name;
    }
    // TallyScore must have finished with the pause thread before it returns. A handle left here
    // would mean that the loop might still be running while the next row changes the scene.
    EXPECT_EQ(thPause.m_hThread.load(), nullptr) << r.name;
  }
}

TEST_F(StageEnd, TallySumsTimeOnlyWithATimeLimit) {
  for (int bNoLimit : {0, 1}) {
    for (int &t : save().nTally) t = 10;
    scene().m_bNoTimeLimit = bNoLimit;
    scene().m_nTime = 123;
    scene().m_nPlayTime = 4567;
    w.hero().m_nHp = 7;
    w.hero().m_nSp = 3;
    scene().TallyScore();
    // The remaining time counts just under a time limit: 10 + 123 = 133, or 10 unchanged. The play
    // time, hit points and special points are added either way, as in 10 + 4567 = 4577.
    EXPECT_EQ(save().nTally[0], bNoLimit ? 10 : 133);
    EXPECT_EQ(save().nTally[1], 4577);
    EXPECT_EQ(save().nTally[2], 17);
    EXPECT_EQ(save().nTally[3], 13);
  }
  // Sums over a long course stop at their top instead of wrapping.
  for (int &t : save().nTally) t = INT_MAX - 1;
  // The loop above ended with the limit off, which would leave the first sum at INT_MAX - 1. With
  // it on, each sum gains more than 1 and has to stop at the top.
  scene().m_bNoTimeLimit = 0;
  scene().TallyScore();
  for (int t : save().nTally) EXPECT_EQ(t, INT_MAX);
}

// A close that came during an extra-life display: no further life, no further
// display, and the close is asked for again.
TEST_F(StageEnd, TallyWhileClosingShowsNothingAndAsksForTheCloseAgain) {
  // Without the close these scores would give three lives. The first is added even though its
  // display is cut short, so 3 becomes 4 and the other two are not given.
  save().nScore = 950;
  save().nStageScore = 300;
  save().nLives = 3;
  g_SystemData.m_bExtraLife = 1;
  g_SystemData.m_nExtraLifeScore = 100;
  seen.closeAtPoll = 5;  // during the first display
  ScopedFakeClock clock(0);
  // The counter is global and may have moved before this test, so the checks compare differences
  // from this value.
  const int nCloses = g_nCloseRequests;
  scene().TallyScore();
  EXPECT_EQ(save().nLives, 4);
  EXPECT_EQ(seen.lifeIcons, 1);
  EXPECT_EQ(seen.removed, 1);
  EXPECT_EQ(g_nCloseRequests - nCloses, 1);
  EXPECT_EQ(thPause.m_hThread.load(), nullptr);
  // Already closing: the life is counted and nothing is started at all.
  seen = Seen();
  scene().TallyScore();
  EXPECT_EQ(seen.lifeIcons, 0);
  EXPECT_EQ(g_nCloseRequests - nCloses, 2);
}

// Gives each genre its own number as its place, so the expected lists show which genres were
// looked up. With genre 1 off for the play mode and genre 3 off for the stage, the result is {0,
// -1, 2, -1, 4}, where -1 means no place.
int RankAtGenre(int nGenre, int) { return nGenre; }

TEST_F(StageEnd, EndPlayFindsThePlacesOfTheEnabledGenres) {
  g_PlayShell.pfnFindRank = RankAtGenre;
  g_SystemData.m_RankingConfig.At(PLAYMODE_FREE).m_byGenre.At(1) = 0;  // off for the play mode
  w.stage().m_RankGenres.At(3) = 0;                                     // off for the stage
  // A stage from the command line is ranked even with the rankings off, but one started by the
  // editor is not. A course part that follows leaves every place at -1 although the rankings are
  // on.
  const struct {
    const char *name;
    int bRanking, bCmdLine, bEditor, bCourseGoesOn;
    std::vector<int> places;
    int bRankIn;
  } rows[] = {
      {"rankings on", 1, 0, 0, 0, {0, -1, 2, -1, 4}, 1},
      {"rankings off", 0, 0, 0, 0, {-1, -1, -1, -1, -1}, 0},
      {"a course part follows", 1, 0, 0, 1, {-1, -1, -1, -1, -1}, 0},
      {"test play with rankings off", 0, 1, 0, 0, {0, -1, 2, -1, 4}, 1},
      {"started by the editor", 1, 1, 1, 0, {-1, -1, -1, -1, -1}, 0},
  };
  for (const auto &r : rows) {
    seen = Seen();
    seen.partFound = r.bCourseGoesOn;
    save().bCourse = r.bCourseGoesOn;
    scene().m_nNextPart = r.bCourseGoesOn ? 2 : 0;
    // Keeps a copy of the whole shell and puts it back at the end of the row, so the hooks set
    // below do not reach the next one.
    ScopedValue<PLAYSHELL> shell(g_PlayShell);
    // Each lambda has its own type. The plus turns both into plain function pointers, which gives
    // the two branches a common type.
    g_PlayShell.pfnRankingOn = r.bRanking ? +[] { return 1; } : +[] { return 0; };
    g_PlayShell.pfnCmdLineStage = r.bCmdLine ? +[] { return 1; } : +[] { return 0; };
    g_PlayShell.pfnFromEditor = r.bEditor ? +[] { return 1; } : +[] { return 0; };
    save().nScore = 0;
    save().nStageScore = 500;
    for (int &t : save().nTally) t = 0;
    scene().m_nTime = 20;
    scene().m_nPlayTime = 900;
    scene().EndPlay();
    EXPECT_EQ(std::vector<int>(scene().m_vecRankPlace.begin(), scene().m_vecRankPlace.end()), r.places) << r.name;
    EXPECT_EQ(scene().m_bRankIn, r.bRankIn) << r.name;
    // The sound is due on each row, also where no ranking place is looked for.
    EXPECT_EQ(Count(seen.se, 14), 1) << r.name;
    if (r.bRankIn) {
      EXPECT_EQ(scene().m_vecRankValue.At(0), 500) << r.name;
    }
  }
}

TEST_F(StageEnd, NextSceneFollowsThePlayModeAndTheCourse) {
  enum { NEW = 0, CONTINUE = 1, CHALLENGE = 2, FREE = 3, REPLAY = 4 };
  // A course goes on only if its next part is both found and loaded; otherwise the story rows
  // count as a normal clear. A command-line stage in free play starts again at part 1 even though
  // part 2 exists. Going back to the title by clear action 2 takes over the next part number, here
  // 3, without that part being found.
  const struct {
    const char *name;
    int nChoice, bCourse, nNextPart, bFound, bLoads, bCmdLine, nClearAction;
    int nScene, nPart, nCleared, nChallenge, nReplaysCleared, nNewRounds;
  } rows[] = {
      {"story clear", NEW, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0},
      {"story course goes on", NEW, 1, 2, 1, 1, 0, 0, 4, 2, 0, 0, 1, 0},
      {"story course part missing", NEW, 1, 2, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0},
      {"story course part unreadable", CONTINUE, 1, 2, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0},
      {"story ending", NEW, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 1},
      {"story back to the title", CONTINUE, 1, 3, 0, 1, 0, 2, 0, 3, 1, 0, 0, 0},
      {"challenge clear", CHALLENGE, 0, 0, 0, 1, 0, 0, 3, 1, 0, 1, 0, 0},
      {"challenge course goes on", CHALLENGE, 1, 2, 1, 1, 0, 0, 4, 2, 0, 0, 1, 0},
      {"free play again", FREE, 0, 0, 0, 1, 0, 0, 4, 1, 0, 0, 0, 0},
      {"free play from the command line", FREE, 1, 2, 1, 1, 1, 0, 4, 1, 0, 0, 0, 0},
      {"free play course goes on", FREE, 1, 2, 1, 1, 0, 0, 4, 2, 0, 0, 1, 0},
      {"free play course ends", FREE, 1, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},
      {"replay", REPLAY, 0, 0, 0, 1, 0, 0, 4, 1, 0, 0, 0, 0},
      {"any other choice", 7, 0, 0, 0, 1, 0, 0, 3, 1, 0, 0, 0, 0},
  };
  // A lambda without captures can still read static variables, and only such a lambda converts to
  // the plain function pointer a hook needs.
  static int s_nChoice, s_bCmdLine;
  for (const auto &r : rows) {
    seen = Seen();
    seen.partFound = r.bFound;
    seen.loadOk = r.bLoads;
    seen.clearAction = r.nClearAction;
    s_nChoice = r.nChoice;
    s_bCmdLine = r.bCmdLine;
    ScopedValue<PLAYSHELL> shell(g_PlayShell);
    g_PlayShell.pfnTitleChoice = [] { return s_nChoice; };
    g_PlayShell.pfnCmdLineStage = [] { return s_bCmdLine; };
    save().bCourse = r.bCourse;
    save().nPartNo = 1;
    // Set on each row so that the check below can see free play clear it when the same stage
    // starts over.
    save().bStartCarry = 1;
    scene().m_nNextPart = r.nNextPart;
    EXPECT_EQ(scene().DecideNextScene(), r.nScene) << r.name;
    EXPECT_EQ(save().nPartNo, r.nPart) << r.name;
    EXPECT_EQ(seen.cleared, r.nCleared) << r.name;
    EXPECT_EQ(seen.challenge, r.nChallenge) << r.name;
    EXPECT_EQ(seen.replaysCleared, r.nReplaysCleared) << r.name;
    EXPECT_EQ(seen.newRounds, r.nNewRounds) << r.name;
    // Scene 4 is also the answer when a course goes on. That case clears the replays, so leaving
    // it out keeps just the rows that play the same stage again.
    if (r.nChoice == FREE && r.nScene == 4 && !r.nReplaysCleared) {
      EXPECT_EQ(save().bStartCarry, 0) << r.name;
    }
    if (r.nChoice == REPLAY) {
      EXPECT_EQ(seen.restored, 1) << r.name;
    }
    if (r.nScene == 0 && r.nChoice != FREE) {
      EXPECT_EQ(seen.cursor, r.nChoice) << r.name;
    }
  }
}

TEST_F(StageEnd, CarryOutStoresTheHeroForTheNextStage) {
  w.hero().m_nHp = 42;
  g_StageData.m_bCarryOut = 1;
  scene().DecideNextScene();
  EXPECT_EQ(seen.stored, 42);
}

// The stage-clear command's file: within the game folder and the path length,
// found in its newest version.
TEST(NextStageName, StaysInTheGameFolder) {
  // The stage paths are relative, so the folder must be current before the files are written and
  // looked up. The names differ only in their number, and 782 has to win over 700.
  ScopedTempCwd cwd("next_stage");
  cwd.Write("data/lvlx/boss.lvlx_700", "x");
  cwd.Write("data/lvlx/boss.lvlx_782", "x");
  EngineWorld w;
  g_PlayShell.pfnSave()->bCourse = 1;
  w.scene->m_nNextPart = 2;
  const struct {
    std::string next;
    int nFound;
    const char *path;
  } rows[] = {
      {"data\\lvlx\\boss.", 1, "data\\lvlx\\boss.lvlx_782"},
      {"data\\lvlx\\missing.", 0, ""},
      {"..\\boss.", 0, ""},
      {"data\\..\\..\\boss.", 0, ""},
      {"\\tmp\\boss.", 0, ""},
      {"C:\\boss.", 0, ""},
      {std::string(300, 'a') + ".", 0, ""},
  };
  for (const auto &r : rows) {
    w.scene->m_strNextStage = r.next;
    // Filled beforehand so that a refused name is seen to empty the output and not just to leave
    // it alone.
    std::string out = "stale";
    EXPECT_EQ(MakeNextStageName(out, 2), r.nFound) << r.next;
    EXPECT_EQ(out, r.path) << r.next;
    // A name that is refused or not found makes the current part the last one, so the two answers
    // must be opposites.
    EXPECT_EQ(w.scene->IsLastPart(2), r.nFound ? 0 : 1) << r.next;
  }
  // Without the course flag no part follows.
  g_PlayShell.pfnSave()->bCourse = 0;
  w.scene->m_strNextStage = "data\\lvlx\\boss.";
  std::string out;
  EXPECT_EQ(MakeNextStageName(out, 2), 0);
}

// ---- the pause loop, frame by frame on this thread

struct WaitRow {
  const char *name;
  int nKind, bKey, nFrames, bQuiet, bLatched;
  std::vector<uint16_t> buttons;
  int nReplayKeyAt;
  // The polls include the frame that ends the wait, while the presents do not. An nSound of -1
  // means that no sound at all may be heard.
  int nPolls, nPresents, nSound, bSwallow;
};

TEST_F(StageEnd, PauseLoopWaitsItsFramesOrAFreshPress) {
  // Polls 0 to 14 hold the key from before the wait, poll 15 releases it and poll 16 presses it
  // anew. The wait therefore ends in its 17th poll with 16 frames drawn.
  std::vector<uint16_t> held(15, 1);
  held.push_back(0);
  held.push_back(1);
  std::vector<uint16_t> early(20, 0);
  // The lockout of 10 frames covers polls 0 to 9. The press at poll 3 is ignored and the one at
  // poll 12 ends the wait after 12 drawn frames, while the quiet wait already ends at poll 3.
  early[3] = 1;   // inside the lockout
  early[12] = 1;  // the first fresh press after it
  const WaitRow rows[] = {
      {"0 frames: ends in its first frame, nothing drawn", 0, 0, 0, 0, 0, {}, -1, 1, 0, -1, 0},
      {"3 frames draw 3 and end in the 4th", 2, 0, 3, 0, 0, {}, -1, 4, 3, -1, 0},
      {"a replay save takes a frame out", 3, 0, 3, 0, 0, {}, 1, 5, 3, -1, 0},
      {"message key wait ignores 10 frames", 1, 1, 0, 0, 0, early, -1, 13, 12, 12, 1},
      {"quiet message key wait has no lockout", 1, 1, 0, 1, 0, early, -1, 4, 3, 12, 1},
      {"a key held at the start needs a new press", 3, 1, 0, 0, 1, held, -1, 17, 16, 1, 1},
  };
  for (const WaitRow &r : rows) {
    seen = Seen();
    seen.buttons = r.buttons;
    seen.replayKeyAtPoll = r.nReplayKeyAt;
    scene().m_bSwallowButtons = 0;
    g_Inputs.At(0).m_bButtonLatch = r.bLatched;
    // A marker for play's own input. The loop polls scripted buttons of its own, and this value
    // must still be there when it returns.
    g_Inputs.At(0).m_wButton = 0x40;
    scene().m_Wait.Set(r.nKind, r.bKey, r.nFrames, r.bQuiet);
    EXPECT_EQ(PauseLoop(w.scene), 1u) << r.name;
    EXPECT_EQ(seen.polls, r.nPolls) << r.name;
    EXPECT_EQ(seen.presents, r.nPresents) << r.name;
    // For -1 the total number of sounds must be 0; for any other value exactly one sound of that
    // number is expected.
    EXPECT_EQ(r.nSound < 0 ? (int)seen.se.size() : Count(seen.se, r.nSound), r.nSound < 0 ? 0 : 1) << r.name;
    EXPECT_EQ(scene().m_bSwallowButtons, r.bSwallow) << r.name;
    // Play's own input is as it was.
    EXPECT_EQ(g_Inputs.At(0).m_wButton, 0x40) << r.name;
  }
}


TEST_F(StageEnd, PauseLoopEndsWhenTheWindowIsClosing) {
  scene().m_bClosing = 1;
  scene().m_Wait.Set(0, 0, 1000, 0);
  EXPECT_EQ(PauseLoop(w.scene), 0u);
  EXPECT_EQ(seen.polls, 0);
  // Closing while it waits: no frame runs any more, and it ends by itself once
  // 2 seconds have passed (the clock wraps on the way).
  scene().m_bClosing = 0;
  // The third poll raises the close, and that frame is still finished and drawn, which gives 3
  // polls and 3 presents out of the 1000 frames asked for.
  seen.closeAtPoll = 2;
  {
    // Starts 1024 ms before the 32-bit clock wraps. The eleventh look reads 76, so the 2 seconds
    // pass correctly only if the elapsed time is an unsigned difference.
    ScopedFakeClock clock(0xFFFFFC00u);
    EXPECT_EQ(PauseLoop(w.scene), 1u);
  }
  EXPECT_EQ(seen.polls, 3);
  EXPECT_EQ(seen.presents, 3);
  // The loop must not leave a quit message in this thread's queue. Looking without removing keeps
  // the queue as it was.
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// ---- the ranking display and entry

TEST_F(StageEnd, RankingLoopShowsTheGenresUntilTheDecideKey) {
  g_PlayShell.pfnPlayMode = [] { return (int)PLAYMODE_FREE; };
  g_SystemData.m_RankingConfig.At(PLAYMODE_FREE).m_byGenre = {1, 1, 0, 0, 1};
  scene().m_vecRankPlace = {5, -1, -1, -1, 2};
  // The press of 0x08 at poll 1 goes from genre 0 to 1 and the one at poll 3 goes on to 4, past
  // the genres that are off. Each is drawn in the same frame. The decide key at poll 5 ends the
  // loop without drawing, so 5 frames are shown.
  seen.buttons = {0, 0x08, 0, 0x08, 0, 0x01};
  EXPECT_EQ(RankingLoop(w.scene), 1u);
  const std::vector<std::pair<int, int>> draws = {{0, 5}, {1, -1}, {1, -1}, {4, 2}, {4, 2}};
  EXPECT_EQ(seen.rankDraws, draws);
  EXPECT_EQ(Count(seen.se, 6), 2);
  EXPECT_EQ(seen.se.back(), 1);
  EXPECT_EQ(seen.presents, 5);
  // One genre only: the fourth button does nothing.
  seen = Seen();
  g_SystemData.m_RankingConfig.At(PLAYMODE_FREE).m_byGenre = {0, 0, 1, 0, 0};
  seen.buttons = {0x08, 0, 0x01};
  EXPECT_EQ(RankingLoop(w.scene), 1u);
  const std::vector<std::pair<int, int>> one = {{2, -1}, {2, -1}};
  EXPECT_EQ(seen.rankDraws, one);
  EXPECT_EQ(Count(seen.se, 6), 0);
}

// Modes 1 and 3 enter the fixed name without a dialog and leave the last name alone. Modes 0 and 2
// ask once, use that name for both entries and remember it.
TEST_F(StageEnd, EnterRankingNamesEntersSavesAndShowsOnce) {
  static int s_nMode;
  g_PlayShell.pfnRankingOn = [] { return 1; };
  g_PlayShell.pfnRankEntryMode = [] { return s_nMode; };
  const struct {
    int nMode;
    const char *name;
    int nDialogs;
    const char *last;
  } rows[] = {
      {1, "FIX", 0, "LST"},
      {3, "FIX", 0, "LST"},
      {0, "NEW", 1, "NEW"},
      {2, "NEW", 1, "NEW"},
  };
  for (const auto &r : rows) {
    seen = Seen();
    s_nMode = r.nMode;
    scene().m_bRankIn = 1;
    scene().m_bRankDone = 0;
    // Place 0 is a real place and -1 means none, so genres 0 and 2 are entered with their values
    // 900 and 20.
    scene().m_vecRankPlace = {3, -1, 0, -1, -1};
    scene().m_vecRankValue = {900, 10, 20, 30, 40};
    seen.buttons = {0, 0, 1};  // the ranking display ends at the decide key
    scene().EnterRanking();
    const std::vector<std::string> entries = {std::string("0:") + r.name + ":900", std::string("2:") + r.name + ":20"};
    EXPECT_EQ(seen.entries, entries) << r.nMode;
    EXPECT_EQ(seen.nameDialogs, r.nDialogs) << r.nMode;
    EXPECT_EQ(seen.lastName, r.last) << r.nMode;
    EXPECT_EQ(seen.saves, 1) << r.nMode;
    EXPECT_EQ(Count(seen.se, 16), 1) << r.nMode;
    EXPECT_EQ(seen.rankDraws.size(), 2u) << r.nMode;
    EXPECT_EQ(scene().m_bRankDone, 1) << r.nMode;
    EXPECT_EQ(thRanking.m_hThread.load(), nullptr) << r.nMode;
    // A second time does nothing.
    scene().EnterRanking();
    // m_bRankDone stops the second call. Without it the same scores would be entered and saved
    // twice.
    EXPECT_EQ(seen.saves, 1) << r.nMode;
  }
}

// The result state: in the manual modes F3 enters the ranking (once), in the
// automatic ones leaving with the decide key does; the next scene comes from
// the next-scene choice.
constexpr int kVkF3 = 0x72;

TEST_F(StageEnd, ResultEntersTheRankingByF3OrOnLeaving) {
  static int s_nMode;
  g_PlayShell.pfnRankingOn = [] { return 1; };
  g_PlayShell.pfnRankEntryMode = [] { return s_nMode; };
  g_StageData.m_bNoResult = 0;
  g_StageData.m_bClearSign = 0;
  const struct {
    int nMode;
    int bF3;
    size_t nAfterF3, nAfterLeaving;
  } rows[] = {
      {1, 1, 1, 1},
      {0, 0, 0, 0},
      {3, 1, 0, 1},
  };
  for (const auto &r : rows) {
    seen = Seen();
    seen.buttons = {0, 1};  // the ranking display ends at its second frame
    s_nMode = r.nMode;
    // Puts the scene straight into the result state at its first step, because the row before has
    // left it in state 7.
    scene().m_nState = 4;
    scene().m_nSubStep = 0;
    scene().m_bRankIn = 1;
    scene().m_bRankDone = 0;
    scene().m_vecRankPlace = {0, -1, -1, -1, -1};
    scene().m_vecRankValue = {700, 0, 0, 0, 0};
    InputInjectKey(kVkF3, r.bF3 != 0);
    w.Keys(0, 0);
    w.Frame();
    // The key is released before the next frame, so F3 counts for one frame and cannot act again
    // later.
    InputInjectKey(kVkF3, false);
    // In mode 3 F3 is pressed but enters nothing yet; the entry comes on leaving. Mode 1 enters at
    // once, and leaving must not add a second entry.
    EXPECT_EQ(seen.entries.size(), r.nAfterF3) << r.nMode;
    w.Frame();
    w.Keys(0, 1);
    w.Frame();
    EXPECT_EQ(seen.entries.size(), r.nAfterLeaving) << r.nMode;
    EXPECT_EQ(scene().m_nState, 7) << r.nMode;
    EXPECT_EQ(g_PlayShell.pfnNextScene(), 1) << r.nMode;  // a story clear goes back to the map
    EXPECT_EQ(seen.cleared, 1) << r.nMode;
  }
  // Injected keys are input state outside the fixture, so they are cleared for the tests that
  // follow.
  InputClearKeys();
}

}  // namespace
