// The world-map menu, the challenge select and the options screen on a headless
// graphics layer, driven frame by frame with scripted input words; the name
// entry through the scripted dialog driver.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scenes/game.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/name_dlg.h"
#include "app/scenes/option_data.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/scenes/story_slots.h"
#include "app/scenes/title_setup.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "data/stage_fixture.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "media/gfx/gfx_fixture.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"
#include "media/sound/bgm.h"
#include "platform/ui.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Directions and buttons travel in two separate words, m_wDir and m_wButton, so the same bit can
// stand in both: 1 is LEFT in one and DECIDE in the other.
enum { LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8 };
enum { DECIDE = 1, CANCEL = 2, PREVIEW = 4, GENRE = 8 };

// What the screens asked of the main window: system sounds and screen music.
std::vector<int> s_Sounds, s_Music;

// Takes the place of the main window's procedure. Sound and music requests are only noted down, by
// the number in wParam. A name entry runs the dialog to its end and only then raises
// g_NameDlgDone, the flag the sender passed to SendRequest; every message is answered with 0.
LRESULT RecordingWndProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_PLAY_SE) s_Sounds.push_back((int)wParam);
  if (msg == WM_PLAY_BGM) s_Music.push_back((int)wParam);
  if (msg == WM_NAME_ENTRY) {
    g_ShellHooks.RunNameDialog();
    g_NameDlgDone = 1;
  }
  return 0;
}

// Put into g_StageLoadLink.pfnErrBox by SetUp, so that a call through that link returns at once
// without showing a box.
int QuietBox(const char *) { return 1; }

// Accessory.bmp: every 16 × 16 cell has its own colour, 100 + column + 8 × row.
uint32_t AccessoryColour(int x, int y) { return (uint32_t)(100 + x / 16 + 8 * (y / 16)); }

// Runs one screen at a time without the program's dispatcher. A test sets the globals, calls Enter
// to build the scene, plays a string of keys through Keys, reads the state, the pixels or the
// recorded sounds, and calls Leave to see which scene comes next. The fixture owns the scene
// object and puts the globals it saved back afterwards.
class MenuScreens : public GfxTest {
protected:
  // SetUp asks for the mode through this virtual, so a derived fixture can run the same
  // preparation on another back-end or colour depth.
  virtual GfxMode Mode() const { return {0, 32, 1}; }
  void SetUp() override {
    GfxTest::SetUp();
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(Start(Mode()));
    WriteIndexed("bmp/Window.bmp", 64, 64, std::vector<uint32_t>(64 * 64, 20));
    WriteIndexed("bmp/Symbol.bmp", 832, 32, std::vector<uint32_t>(832 * 32, 30));
    std::vector<uint32_t> acc(128 * 64);
    for (int i = 0; i < 128 * 64; ++i) acc[i] = AccessoryColour(i % 128, i / 128);
    WriteIndexed("bmp/Accessory.bmp", 128, 64, acc);
    const int fontPictures[] = {45, 50};
    ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, fontPictures, 2));
    ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
    fs::remove_all("user_data");
    fs::remove_all("data");
    fs::create_directories("user_data/story");
    fs::create_directories("user_data/challenge");
    FlushPathCache();
    g_SystemData.SetDefault();
    g_SaveData.Reset();
    // Slot -1 means that the game has not been saved to a slot yet; the slot list then opens on
    // row 0 and autosave shows its notice.
    g_SaveData.m_nSlot = -1;
    g_OptionData.SetDefault();
    g_SaveSlots.assign(kStorySlots, cSaveSlot());
    g_MenuCursor.Reset();
    g_Game.m_nFadeSpeed = 90;  // a fade ends on its second step
    g_Game.m_nTitleChoice = 0;
    g_Game.m_nPlayMode = 0;
    g_Game.m_nChallengeCursor = g_Game.m_nChallengeTop = 0;
    g_StageLoadLink.pfnErrBox = QuietBox;
    // Must stand before the first Enter: the screens send their sound, music and name requests to
    // this window, and the lists checked by the tests are filled by its procedure.
    g_hMainWnd = CreateWindowHandle(RecordingWndProc);
    LinkMenuScreens();
    s_Sounds.clear();
    s_Music.clear();
  }
  void TearDown() override {
    // The scene goes first, while the surfaces and the window it may use still exist.
    delete m_pScene;
    m_pScene = nullptr;
    ReleaseSceneSurfaces();
    // The test's window is destroyed before the old handle is put back; the other way round its
    // handle would be lost and the old window destroyed instead.
    DestroyWindow(g_hMainWnd);
    g_hMainWnd = m_hOldMain;
    g_ShellHooks = m_Hooks;
    g_StageLoadLink = m_Link;
    g_SystemData.SetDefault();
    g_SaveData = m_Save;
    g_OptionData = m_Options;
    g_SaveSlots.assign(kStorySlots, cSaveSlot());
    g_MenuCursor.Reset();
    g_Ranking.SetDefault();
    // The name-entry test points this at a local string, which is gone by now.
    g_pRankingName = nullptr;
    g_Game.m_nScene = g_Game.m_nNextScene = g_Game.m_nPrevScene = 0;
    g_Game.m_nTitleChoice = g_Game.m_nPlayMode = 0;
    g_Game.m_nChallengeCursor = g_Game.m_nChallengeTop = 0;
    g_Game.m_nFadeSpeed = m_nFade;
    // The input words are global and keep the last frame's keys, so they are cleared for whatever
    // test comes next.
    g_Inputs.At(0).m_wDir = g_Inputs.At(0).m_wButton = 0;
    g_Inputs.At(0).m_bButtonLatch = 0;
    for (int n : {45, 49, 50}) DDReleaseSurface(&g_Surfaces[n]);
    GfxTest::TearDown();
  }

  // Makes scene n the current one, as the dispatcher does, and runs it up to its
  // first state after the fade-in.
  void Enter(int nScene) {
    // A test may call Enter several times; each call drops the scene before it, so pointers to the
    // old scene are dead afterwards.
    delete m_pScene;
    g_Game.m_nScene = g_Game.m_nNextScene = m_nOwnScene = nScene;
    m_pScene = g_SceneFactories[nScene]();
    // Runs at most five frames, so a screen that never reaches state 1 fails the check below
    // instead of hanging. That ASSERT leaves only Enter; the calling test goes on.
    for (int i = 0; i < 5 && m_pScene->m_nState != 1; ++i) Frame();
    ASSERT_EQ(m_pScene->m_nState, 1);
    // Drops sounds made while the screen opened, so a test's list holds only what its own keys
    // caused. s_Music is not cleared here.
    s_Sounds.clear();
  }
  // One frame with these input words.
  void Frame(uint16_t dir = 0, uint16_t button = 0) {
    // The words are written straight into the first input, without a device, and stay there until
    // the next Frame call overwrites them.
    cInput &in = g_Inputs.At(0);
    in.m_wDir = dir;
    in.m_wButton = button;
    m_pScene->Main();
  }
  // A key pressed for one frame, then let go.
  void Press(uint16_t dir, uint16_t button = 0) {
    // The empty second frame ends the press, so "dd" reaches the screen as two presses and not as
    // one key held down.
    Frame(dir, button);
    Frame();
  }
  // Runs frames until the screen has left (the dispatcher would change scenes).
  int Leave() {
    // Stops as soon as m_nScene differs from the scene entered, after six frames at the latest. A
    // screen that stays gives back its own number, which the caller's comparison then shows. The
    // scene object itself lives on until the next Enter or TearDown.
    for (int i = 0; i < 6 && g_Game.m_nScene == m_nOwnScene; ++i) Frame();
    return g_Game.m_nScene;
  }
  // Plays one press per letter: u, d, l and r are directions; z decides, x cancels, c and v are
  // the PREVIEW and GENRE buttons. Other characters are skipped.
  void Keys(const char *script) {
    for (const char *p = script; *p; ++p) switch (*p) {
        case 'u': Press(UP); break;
        case 'd': Press(DOWN); break;
        case 'l': Press(LEFT); break;
        case 'r': Press(RIGHT); break;
        case 'z': Press(0, DECIDE); break;
        case 'x': Press(0, CANCEL); break;
        case 'c': Press(0, PREVIEW); break;
        case 'v': Press(0, GENRE); break;
        default: break;
      }
  }
  // Follows the top of the cursor stack, which changes as lists open and close: after "z" on the
  // save row it is the slot list's cursor, after "x" the menu's again. Ask anew after each key
  // rather than keeping the reference.
  const MENUCURSOR &Top() { return *g_MenuCursor.m_pTop; }

  SyntheticGlyphSource m_Glyphs;
  cScene *m_pScene = nullptr;
  int m_nOwnScene = 0;
  // This and the copies below are taken when the fixture is constructed, which GoogleTest does
  // before SetUp; they therefore hold the globals as they were before SetUp overwrote them.
  HWND m_hOldMain = g_hMainWnd;
  SHELLHOOKS m_Hooks = g_ShellHooks;
  STAGELOADLINK m_Link = g_StageLoadLink;
  cSaveData m_Save = g_SaveData;
  cOptionData m_Options = g_OptionData;
  int m_nFade = g_Game.m_nFadeSpeed;
  ScopedDataVersion m_Version;
};

// ---------------------------------------------------------------- world-map menu

TEST_F(MenuScreens, MapMenuRowsAreTheEnabledEntriesAndLeadWhereTheyName) {
  // The title row asks for confirmation and opens on "no". So "dddzuz" goes down to row 3,
  // decides, moves up to "yes" and decides, while "dddzz" decides on "no" and stays. "uz" reaches
  // the same row by wrapping from 0 to 3. With entry 1 switched off the title moves up to row 2,
  // so two downs are enough.
  const struct {
    const char *name;
    int nDisabled;     // an entry switched off in System.dat, -1 none
    const char *keys;  // u d z x: up, down, decide, cancel
    int nScene;        // where the menu leaves to
    int nState;        // or the state it stays in (when nScene is -1)
  } rows[] = {
      {"cancel goes back to the map", -1, "x", 1, 0},
      {"back to the map", -1, "ddz", 1, 0},
      {"the title after yes", -1, "dddzuz", 0, 0},
      {"the title's no stays", -1, "dddzz", -1, 1},
      {"up wraps to the title row", -1, "uzuz", 0, 0},
      {"autosave hidden: row 2 is the title", 1, "ddzuz", 0, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Undoes the entry the row before may have switched off; otherwise the count of 4 or 3 below
    // would depend on the order of the rows.
    g_SystemData.SetDefault();
    if (row.nDisabled >= 0) g_SystemData.m_MapMenu.At(row.nDisabled).m_bEnable = 0;
    Enter(SCENE_MAPMENU);
    auto *menu = static_cast<cMapMenuScene *>(m_pScene);
    EXPECT_EQ(menu->m_nItemNum, row.nDisabled >= 0 ? 3 : 4);
    Keys(row.keys);
    if (row.nScene >= 0) {
      EXPECT_EQ(Leave(), row.nScene);
      EXPECT_EQ(g_Game.m_nPrevScene, SCENE_MAPMENU);
    } else {
      EXPECT_EQ(m_pScene->m_nState, row.nState);
    }
  }
}

TEST_F(MenuScreens, MapMenuDrawsItsBoxTheCursorAndTheTotal) {
  g_SystemData.m_bMapShowTotal = 1;
  g_SaveData.m_nTotalScore = 4321;
  Enter(SCENE_MAPMENU);
  Keys("d");
  DDSURFACEDATA *back = &g_BackBuffer;
  // The box is one column wider than "オートセーブ" (6) and a row high per entry; its frame of
  // colour 240 lies just outside.
  EXPECT_EQ(Pixel(back, 264 + 7 * 16, 192), Dev(240));
  // The box starts at x 264 and is 7 × 16 = 112 wide, so its last column is 375. The frame is at
  // 376, and 377 shows the background colour 16 again, which proves a frame one pixel thick. The
  // bottom edge is checked the same way: frame at y 256, background at 257.
  EXPECT_EQ(Pixel(back, 264 + 7 * 16 + 1, 192), Dev(16));
  EXPECT_EQ(Pixel(back, 300, 192 + 4 * 16), Dev(240));
  EXPECT_EQ(Pixel(back, 300, 192 + 4 * 16 + 1), Dev(16));
  // The cursor is the accessory cell at (64, 0), on row 1.
  EXPECT_EQ(Pixel(back, 264 + 8, 192 + 16 + 8), Dev((int)AccessoryColour(72, 8)));
  // The total: "トータルスコア" (7) and four digits, centred on 320 at y 260.
  const int w = (7 + 4) * 16;
  // Eleven cells of 16 make w = 176, so the text starts at 320 - 88 = 232; two pixels to the left,
  // at 230, there is only background.
  EXPECT_NE(Pixel(back, 320 - w / 2, 260), Dev(16));
  EXPECT_EQ(Pixel(back, 320 - w / 2 - 2, 260), Dev(16));
  // A total of 0 is not drawn, even with m_bMapShowTotal on. The key press is needed to have the
  // screen drawn again.
  g_SaveData.m_nTotalScore = 0;
  Keys("d");
  EXPECT_EQ(Pixel(back, 320 - w / 2, 260), Dev(16));
}

TEST_F(MenuScreens, OptionsEditingShowsTheRowAndTheValueCursors) {
  Enter(SCENE_OPTION);
  Keys("ddz");
  DDSURFACEDATA *back = &g_BackBuffer;
  const int y = 96 + 2 * 16;
  // While a value is edited two different cells are shown: the row keeps the cell from x 80 of the
  // picture (colour 105), and the value has the one from x 64 (colour 104), which the map menu
  // uses for its active cursor.
  EXPECT_EQ(Pixel(back, 48 + 8, y + 8), Dev((int)AccessoryColour(88, 8)));
  EXPECT_EQ(Pixel(back, 192 + 8, y + 8), Dev((int)AccessoryColour(72, 8)));
}

TEST_F(MenuScreens, MapMenuShowsTheFirstFourOfMoreEntries) {
  // Copies of entries 0 and 1 make six enabled entries in all; the menu has room for four and must
  // take them in order, leaving the copies out.
  for (int i = 0; i < 2; ++i) g_SystemData.m_MapMenu.push_back(g_SystemData.m_MapMenu.At(i));
  Enter(SCENE_MAPMENU);
  auto *menu = static_cast<cMapMenuScene *>(m_pScene);
  ASSERT_EQ(menu->m_nItemNum, 4);
  EXPECT_EQ(std::vector<int>(menu->m_nItem, menu->m_nItem + 4), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MenuScreens, TheSlotListOpensOnTheGamesSlotWithItsTopClamped) {
  const struct {
    // The list opens with the game's slot as its top row unless that would run past the end. Ten
    // rows from top 89 reach slot 98, the last, so slot 95 keeps top 89 and its cursor stands six
    // rows down, at y 160 + 16 × 6 = 256. Slot 5 is its own top, with the cursor at y 160.
    int nSlot, nCursor, nTop;
  } rows[] = {{-1, 0, 0}, {0, 0, 0}, {5, 5, 5}, {95, 95, 89}, {98, 98, 89}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.nSlot);
    g_SaveData.m_nSlot = row.nSlot;
    Enter(SCENE_MAPMENU);
    Keys("z");
    auto *menu = static_cast<cMapMenuScene *>(m_pScene);
    EXPECT_EQ(m_pScene->m_nState, 2);
    EXPECT_EQ(Top().nY, row.nCursor);
    EXPECT_EQ(menu->m_nTopRow, row.nTop);
    EXPECT_EQ(menu->m_nRows, 10);
    EXPECT_EQ(Top().nPosY, 160 + 16 * (row.nCursor - row.nTop));
    Keys("x");  // back to the menu row
    EXPECT_EQ(m_pScene->m_nState, 1);
    EXPECT_EQ(Top().nY, 0);
  }
}

TEST_F(MenuScreens, SavingToASlotThroughTheMenuLoadsBackTheSameGame) {
  g_SaveData.m_nTotalScore = 1234;
  g_SaveData.m_nMapX = 7;
  g_SaveData.m_nMapY = 3;
  g_SaveData.m_CommonVar.At(5) = 42;
  Enter(SCENE_MAPMENU);
  // Save, slot 3, the confirmation opens on "no": up to "yes", decide.
  Keys("zddz");
  ASSERT_EQ(m_pScene->m_nSubStep, 2);
  EXPECT_EQ(Top().nY, 1);
  Keys("uz");
  // The two decisions each give sound 1, and a save that worked gives 5.
  EXPECT_EQ(s_Sounds, (std::vector<int>{1, 1, 5}));
  EXPECT_EQ(m_pScene->m_nSubStep, 1);  // back in the list
  // Slots count from 0 in the code and from 1 in file names: row 2 is Story03.dat and leaves
  // m_nSlot at 2.
  EXPECT_TRUE(fs::exists("user_data/story/Story03.dat"));
  EXPECT_EQ(g_SaveData.m_nSlot, 2);
  EXPECT_EQ(g_SaveSlots.At(2).m_bUsed, 1);  // the list shows the date at once
  // "No" saves nothing.
  Keys("dzz");
  EXPECT_FALSE(fs::exists("user_data/story/Story04.dat"));

  // Wipes the game in memory, so the values compared below can only come from the file.
  g_SaveData.Reset();
  ASSERT_EQ(g_SaveData.LoadSlot(2), 1);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 1234);
  EXPECT_EQ(g_SaveData.m_nMapX, 7);
  EXPECT_EQ(g_SaveData.m_nMapY, 3);
  EXPECT_EQ(g_SaveData.m_CommonVar.At(5), 42);
  EXPECT_EQ(g_SaveData.m_nSlot, 2);
  // The next visit opens the list on the game's slot.
  Enter(SCENE_MAPMENU);
  Keys("z");
  EXPECT_EQ(Top().nY, 2);
}

TEST_F(MenuScreens, ASlotThatCannotBeWrittenBuzzesAndStaysUnused) {
  g_SaveData.m_nSlot = 6;
  // Without its folder the slot's file cannot be created, which forces the save to fail.
  fs::remove_all("user_data/story");
  FlushPathCache();
  Enter(SCENE_MAPMENU);
  // The list opens on row 6, the game's slot; one down is row 7, the eighth slot. After the failed
  // save neither the slot's used mark nor the game's own slot number may change.
  Keys("zdzuz");  // slot 8, yes
  EXPECT_EQ(s_Sounds.back(), 3);
  EXPECT_EQ(std::count(s_Sounds.begin(), s_Sounds.end(), 5), 0);
  EXPECT_EQ(g_SaveSlots.At(7).m_bUsed, 0);
  EXPECT_EQ(g_SaveData.m_nSlot, 6);  // still the game's own slot
}

// The choice has ON at row 0 and OFF at row 1 and opens on the current setting. Turning it on also
// saves at once, to Story05.dat for slot 4. Without a slot there is nothing to save to, so a
// notice (sub-step 2) takes the place of the choice.
TEST_F(MenuScreens, AutosaveStartsOnTheSettingAndSavesToTheGamesSlot) {
  const struct {
    const char *name;
    int nSlot, bAutoSave;
    int nCursor;       // the row the choice opens on (-1: the no-slot notice)
    const char *keys;  // after the choice opened
    int bAutoSaveAfter;
    bool bWritten;
  } rows[] = {
      {"off: opens on OFF, ON saves", 4, 0, 1, "uz", 1, true},
      {"on: opens on ON, OFF saves nothing", 4, 1, 0, "dz", 0, false},
      {"cancel changes nothing", 4, 0, 1, "ux", 0, false},
      {"no slot yet: the notice, nothing saved", -1, 0, -1, "z", 0, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts each row with an empty folder; the file written by the first row would otherwise be
    // found by the later ones, which expect none.
    fs::remove_all("user_data/story");
    fs::create_directories("user_data/story");
    FlushPathCache();
    g_SaveData.m_nSlot = row.nSlot;
    g_SaveData.m_bAutoSave = row.bAutoSave;
    Enter(SCENE_MAPMENU);
    Keys("dz");
    ASSERT_EQ(m_pScene->m_nState, 3);
    if (row.nCursor >= 0) {
      EXPECT_EQ(m_pScene->m_nSubStep, 1);
      EXPECT_EQ(Top().nY, row.nCursor);
    } else {
      EXPECT_EQ(m_pScene->m_nSubStep, 2);
    }
    Keys(row.keys);
    EXPECT_EQ(m_pScene->m_nState, 1);
    EXPECT_EQ(g_SaveData.m_bAutoSave, row.bAutoSaveAfter);
    EXPECT_EQ(fs::exists("user_data/story/Story05.dat"), row.bWritten);
  }
}

// Each screen entered, moved in and left on every back-end and colour depth.
class MenuScreensOn : public MenuScreens, public ::testing::WithParamInterface<GfxMode> {
protected:
  GfxMode Mode() const override { return GetParam(); }
};

TEST_P(MenuScreensOn, EveryScreenRunsAndLeaves) {
  // Opens one stage, so the challenge list is not empty when the keys move in it.
  g_SaveData.m_nChallengeStage = 1;
  const struct {
    int nScene;
    const char *keys;
    int nLeavesTo;
  } rows[] = {{SCENE_MAPMENU, "dux", SCENE_WORLDMAP}, {SCENE_CHALLENGE, "dcx", SCENE_TITLE}, {SCENE_OPTION, "ddzuzx", SCENE_TITLE}};
  for (const auto &row : rows) {
    Enter(row.nScene);
    Keys(row.keys);
    EXPECT_EQ(Leave(), row.nLeavesTo) << row.nScene;
  }
}

// Name() becomes the suffix of each test's name, so a failure shows its mode and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Modes, MenuScreensOn, ::testing::ValuesIn(kAllModes),
                         [](const ::testing::TestParamInfo<GfxMode> &i) { return i.param.Name(); });

// ---------------------------------------------------------------- challenge select

class ChallengeScreen : public MenuScreens {
protected:
  // Five stages are announced, but only the first two get a file. Stage 3 can therefore be listed
  // and chosen but not loaded, which the buzzer test relies on.
  void SetUp() override {
    MenuScreens::SetUp();
    g_SystemData.m_nChallengeStages = 5;
    g_SystemData.m_bChallengeAllOpen = 0;
    g_Game.m_nPlayMode = 1;
    StartChallengeProgress();
    fs::create_directories("data/lvlx");
    cStageData s;
    MakeFloorStage(s);
    for (const char *f : {"data\\lvlx\\c01-1.lvlx_782", "data\\lvlx\\c02-1.lvlx_782"}) ASSERT_EQ(s.SaveFile(f), 1);
    FlushPathCache();
  }
  // The cast is unchecked: call this only after Enter(SCENE_CHALLENGE).
  cChallengeScene *Screen() { return static_cast<cChallengeScene *>(m_pScene); }
  // The panel's colour in the middle of a row's cleared-mark place ("ワールド" is 4 wide).
  DWORD MarkOfRow(int i) { return Pixel(&g_SceneSurfaces.At(0), (4 + 4) * 32 + 16, 160 + 32 * i + 16); }
};

TEST_F(ChallengeScreen, TheListShowsTheOpenedStagesUnlessAllAreOpen) {
  const struct {
    int nOpened, bAllOpen, nListed;
  } rows[] = {{1, 0, 1}, {3, 0, 3}, {3, 1, 5}, {0, 0, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.nOpened * 10 + row.bAllOpen);
    g_SaveData.m_nChallengeStage = row.nOpened;
    g_SystemData.m_bChallengeAllOpen = row.bAllOpen;
    Enter(SCENE_CHALLENGE);
    EXPECT_EQ(Screen()->m_nStageNum, row.nListed);
    EXPECT_EQ(Screen()->m_nRows, row.nListed);
    // Seven downs are more than the longest list of five needs, so the cursor has to stop at the
    // last row: with three stages listed it ends on row 2.
    Keys("ddddddd");
    EXPECT_EQ(Top().nY, row.nListed > 0 ? row.nListed - 1 : 0);  // the list does not wrap
  }
}

TEST_F(ChallengeScreen, DecidingOnAnEmptyListDoesNothing) {
  g_SaveData.m_nChallengeStage = 0;
  Enter(SCENE_CHALLENGE);
  Keys("z");
  EXPECT_EQ(m_pScene->m_nState, 1);
  EXPECT_TRUE(s_Sounds.empty());
  // The next scene is still this one, so no change of scene was asked for either.
  EXPECT_EQ(g_Game.m_nNextScene, SCENE_CHALLENGE);
}

TEST_F(ChallengeScreen, AChosenStageStartsAndTheCursorComesBackToIt) {
  g_SaveData.m_nChallengeStage = 3;
  Enter(SCENE_CHALLENGE);
  Keys("dz");
  EXPECT_EQ(s_Sounds, (std::vector<int>{1}));
  EXPECT_EQ(Leave(), SCENE_PLAY);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_CHALLENGE);
  // The cursor counts from 0 and stages from 1: row 1 is stage 2, whose file is c02-1. The row is
  // kept in g_Game.m_nChallengeCursor, from where the second Enter takes it although the scene
  // object is new.
  EXPECT_EQ(g_SaveData.m_nStageNo, 2);
  EXPECT_EQ(g_StageData.m_strPath, "data\\lvlx\\c02-1.lvlx_782");
  EXPECT_EQ(g_Game.m_nChallengeCursor, 1);
  Enter(SCENE_CHALLENGE);
  EXPECT_EQ(Top().nY, 1);
}

TEST_F(ChallengeScreen, AStageThatCannotBeLoadedBuzzesAndTheListStays) {
  g_SaveData.m_nChallengeStage = 3;
  Enter(SCENE_CHALLENGE);
  // The scripted answer has to be in place before the key that brings the message box up; the box
  // is then recorded in the log read below.
  ScopedMessageBoxScript boxes({IDOK});
  Keys("ddz");  // stage 3 has no file
  EXPECT_EQ(s_Sounds.back(), 3);
  EXPECT_EQ(m_pScene->m_nState, 1);
  std::vector<MessageBoxRecord> log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(SJISToUTF8(log[0].text).find("c03-1.lvlx"), std::string::npos);
}

TEST_F(ChallengeScreen, TheListAfterAClearMarksTheStageFromChallengeDat) {
  g_SaveData.m_nChallengeStage = 1;
  g_SaveData.m_nStageNo = 1;
  g_SaveData.m_nStageScore = 300;
  g_SaveData.AddChallengeClear();
  ASSERT_TRUE(g_SaveData.SaveChallenge());
  // Forgets the clear in memory, so the mark, the opened stage and the best score checked below
  // must come back from the saved file.
  g_SaveData.Reset();
  StartChallengeProgress();
  Enter(SCENE_CHALLENGE);
  EXPECT_EQ(Screen()->m_nStageNum, 2);  // the clear opened stage 2
  // The mark is the 32 × 32 cell at (96, 0): its middle comes from (112, 16).
  EXPECT_EQ(MarkOfRow(0), Dev((int)AccessoryColour(112, 16)));
  // Row 1 is stage 2, opened but not cleared, so the mark's colour (100 + 7 + 8 = 115) must be
  // missing there.
  EXPECT_NE(MarkOfRow(1), Dev((int)AccessoryColour(112, 16)));
  EXPECT_EQ(g_SaveData.m_ChallengeRecord.At(0).m_nBest, 300);
}

TEST_F(ChallengeScreen, PreviewAndGenreButtonsNeedTheChallengeRanking) {
  g_SaveData.m_nChallengeStage = 2;
  const struct {
    int bRanking;
    const char *keys;
    int bPreview, nGenre;
    std::vector<int> sounds;
  } rows[] = {
      {0, "c", 0, 0, {}},
      {1, "c", 1, 0, {6}},
      {1, "cc", 0, 0, {6, 6}},
      {1, "v", 0, 1, {6}},
  };
  for (const auto &row : rows) {
    // Sets back the ranking switch of the row before. The stage count is a system setting too, so
    // it has to be set again after this.
    g_SystemData.SetDefault();
    g_SystemData.m_nChallengeStages = 5;
    g_SystemData.m_RankingConfig.At(1).m_bEnable = row.bRanking;
    g_SaveData.m_bRankingPreview = 0;
    g_SaveData.m_nRankingGenre = 0;
    Enter(SCENE_CHALLENGE);
    Keys(row.keys);
    EXPECT_EQ(g_SaveData.m_bRankingPreview, row.bPreview) << row.keys;
    EXPECT_EQ(g_SaveData.m_nRankingGenre, row.nGenre) << row.keys;
    // Enter emptied the list, so it holds this row's sounds alone: 6 for each button that had an
    // effect, none while the ranking is off.
    EXPECT_EQ(s_Sounds, row.sounds) << row.keys;
  }
}

TEST_F(ChallengeScreen, CancelGoesToTheTitle) {
  g_SaveData.m_nChallengeStage = 2;
  Enter(SCENE_CHALLENGE);
  Keys("x");
  EXPECT_EQ(Leave(), SCENE_TITLE);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_CHALLENGE);
}

// ---------------------------------------------------------------- options

class OptionScreen : public MenuScreens {
protected:
  cOptionScene *Screen() { return static_cast<cOptionScene *>(m_pScene); }
  // Reads the file back instead of looking at g_OptionData, so it shows what was really written. A
  // failed read is reported, and the caller still gets an object.
  cOptionData Saved() {
    cOptionData read;
    EXPECT_EQ(LoadOptionFile(read, "user_data\\Option.dat"), 1);
    return read;
  }
};

TEST_F(OptionScreen, ValuesWrapAndCancelGivesTheOldOneBack) {
  // Up raises a value and down lowers it, wrapping at both ends. Volume runs from 0 to 10: from 7,
  // four ups give 8, 9, 10, 0. The mode runs from 0 to 3 and the scheme from 0 to 23, so one down
  // from 0 gives the highest. Changes act while editing, and only cancel brings the old value
  // back.
  const struct {
    const char *name;
    const char *keys;  // from the first row
    int nScheme, bBgm, nVolume, nMode;
  } rows[] = {
      {"volume 7 up four times wraps to 0", "ddzuuuuz", 0, 1, 0, 0},
      {"volume down to 0 and once more is 10", "ddzddddddddz", 0, 1, 10, 0},
      {"cancel restores the volume", "ddzuux", 0, 1, 7, 0},
      {"music off", "dzuz", 0, 0, 7, 0},
      {"registration mode 3 down from 0", "dddzdz", 0, 1, 7, 3},
      {"colour scheme 23 below 0", "zdz", 23, 1, 7, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_OptionData.SetDefault();
    Enter(SCENE_OPTION);
    EXPECT_EQ(Screen()->m_nItemNum, 6);
    Keys(row.keys);
    EXPECT_EQ(Screen()->m_nSubStep, 1);
    EXPECT_EQ(g_OptionData.m_nColorScheme, row.nScheme);
    EXPECT_EQ(g_OptionData.m_bBgm, row.bBgm);
    EXPECT_EQ(g_OptionData.m_nVolume, row.nVolume);
    EXPECT_EQ(g_OptionData.m_nRankEntryMode, row.nMode);
  }
}

TEST_F(OptionScreen, LeavingWritesOptionDatAndMusicOffReleasesTheMusic) {
  // Starts the music manager for real, so that its release on leaving the screen can be seen in
  // m_bInit.
  ASSERT_EQ(g_Bgm.Init(1, g_BgmOggNames[0], g_BgmMidiNames[0], 5), 1);
  g_CurrentBgm = 3;
  Enter(SCENE_OPTION);
  Keys("dzuz");  // music off
  // The cursor is still on the music row: one down is the volume row, and three downs while
  // editing take 7 to 4.
  Keys("dzdddz");  // volume 4
  Keys("x");
  EXPECT_EQ(Leave(), SCENE_TITLE);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_OPTION);
  EXPECT_EQ(g_Bgm.m_bInit, 0);
  EXPECT_EQ(g_CurrentBgm, 0);
  cOptionData read = Saved();
  EXPECT_EQ(read.m_bBgm, 0);
  EXPECT_EQ(read.m_nVolume, 4);
  // The next start reads it: the music switch start-up asks for is off.
  g_OptionData.SetDefault();
  // Goes through the hooks rather than the loader, as start-up does, after the defaults have wiped
  // the values held in memory.
  g_ShellHooks.LoadOptionData("user_data\\Option.dat");
  EXPECT_EQ(g_ShellHooks.GetOptionBgm(), 0);
  EXPECT_EQ(g_ShellHooks.GetOptionVolume(), 4);
  // Music back on starts the manager again when the screen is left.
  Enter(SCENE_OPTION);
  Keys("dzuz");
  Keys("ddddz");  // the back row
  EXPECT_EQ(Leave(), SCENE_TITLE);
  EXPECT_EQ(g_Bgm.m_bInit, 1);
  EXPECT_EQ(Saved().m_bBgm, 1);
  // The manager was started again by leaving the screen, and TearDown does not release it.
  g_Bgm.Release();
}

TEST_F(OptionScreen, AnOptionDatThatCannotBeWrittenBuzzes) {
  fs::remove_all("user_data");
  FlushPathCache();
  Enter(SCENE_OPTION);
  Keys("x");
  Leave();
  EXPECT_EQ(s_Sounds.back(), 3);
  EXPECT_FALSE(fs::exists("user_data/Option.dat"));
}

// A newer program's Option.dat holding its version word alone: leaving the
// screen unchanged keeps it without a word; after a change the player is told
// it is kept, and the change stays for this run.
TEST_F(OptionScreen, ANewerOptionDatIsNeverWrittenOver) {
  // The four bytes are a little-endian word: 0x030F = 3 × 256 + 15 = 783. The length is given
  // because the text contains zero bytes, at which a plain C string would end.
  const std::string newer("\x0F\x03\0\0", 4);  // version 783
  std::ofstream("user_data/Option.dat", std::ios::binary) << newer;
  FlushPathCache();
  ScopedMessageBoxScript boxes;
  Enter(SCENE_OPTION);
  Keys("x");
  Leave();
  EXPECT_EQ(ReadText("user_data/Option.dat"), newer);
  EXPECT_TRUE(GetMessageBoxLog().empty());
  Enter(SCENE_OPTION);
  Keys("ddzdz");  // volume 6
  Keys("x");
  Leave();
  EXPECT_EQ(ReadText("user_data/Option.dat"), newer);
  // The log was empty after the first visit, so this one box belongs to the visit that changed the
  // volume.
  EXPECT_EQ(GetMessageBoxLog().size(), 1u);
  EXPECT_EQ(s_Sounds.back(), 3);
  EXPECT_EQ(g_OptionData.m_nVolume, 6);
}

// ---------------------------------------------------------------- name entry

TEST_F(OptionScreen, TheNameRowEditsTheFixedRankingNameOfThreeCharacters) {
  g_Game.m_nTitleChoice = 5;
  Enter(SCENE_OPTION);
  {
    // The script must be alive when the decide key opens the dialog, since the dialog runs to its
    // end inside that key press.
    ScopedDialogScript script({"text 1003", u8"type 勇", u8"type 者", u8"type 王", u8"type 様", "click 1000"});
    Keys("ddddz");
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 102);
  }
  UnhookKeyboard();
  // The fourth character would make the name longer than three: it is undone.
  EXPECT_EQ(SJISToUTF8(g_OptionData.m_strRankName), u8"勇者王");
  Keys("x");
  Leave();
  EXPECT_EQ(SJISToUTF8(Saved().m_strRankName), u8"勇者王");
}

TEST_F(MenuScreens, TheNameEntryGivesARankingItsName) {
  fs::create_directories("user_data/free");
  std::string name = "aaa";
  // The dialog works on the string this points to, so name must outlive the request below; its
  // "aaa" is replaced by what the script types.
  g_pRankingName = &name;
  {
    ScopedDialogScript script({"text 1003", u8"type ゆ", u8"type う", "type A", "click 1000"});
    SendRequest(WM_NAME_ENTRY, 0, 0, &g_NameDlgDone);
  }
  UnhookKeyboard();
  ASSERT_EQ(SJISToUTF8(name), u8"ゆうA");
  cRanking ranking;
  ranking.m_List.At(0).AddEntry(name, 900);
  ASSERT_TRUE(SaveRankingFile(ranking, 2, "data\\lvlx\\one.", 0, 0, 0));
  cRanking read;
  // Loads with the same arguments as the save, so both calls mean the same file; the Japanese name
  // has to survive the trip through it.
  ASSERT_TRUE(LoadRankingFile(read, 2, "data\\lvlx\\one.", 0, 0, 0));
  EXPECT_EQ(SJISToUTF8(read.m_List.At(0).m_Entry.At(0).m_strName), u8"ゆうA");
  EXPECT_EQ(read.m_List.At(0).m_Entry.At(0).m_nValue, 900);
}

// ---------------------------------------------------------------- replays

TEST_F(MenuScreens, TheReplaySaveDialogProposesTheFirstFreeNameInTheReplayFolder) {
  fs::create_directories("user_data/rcdx");
  g_SaveData.m_strStagePath = "data\\lvlx\\one.";
  // Takes number 00 for the stage "one", so the dialog has to propose 01.
  std::ofstream("user_data/rcdx/one_00.rcdx_782") << "taken";
  FlushPathCache();
  char path[MAX_PATH] = "";
  {
    ScopedDialogScript script({"file one_01.rcdx_782"});
    ASSERT_TRUE(g_ShellHooks.SelectReplaySavePath(path));
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].proposed, "one_01.rcdx_782");
    EXPECT_EQ(SJISToUTF8(log[0].caption), u8"リプレイファイルの保存");
  }
  EXPECT_STREQ(path, "user_data\\rcdx\\one_01.rcdx_782");
  {
    ScopedDialogScript script({"cancel"});
    // A cancelled dialog is told by the false result; the buffer still held the earlier path when
    // the call was made, so its content is no sign of success.
    EXPECT_FALSE(g_ShellHooks.SelectReplaySavePath(path));
  }
}

}  // namespace
