/*
 * Runs the title screen: a menu box over the title picture and, behind its continue entry, the
 * list of story slots. Main prepares the first player's input before it steps the state table.
 * OnMenu turns the cursor row into a menu kind for Choose, which sets the play mode where one is
 * needed and then leaves, opens the slot list or sends a request. The menu box is an off-screen
 * surface in g_SceneSurfaces, drawn ahead and copied to the back buffer.
 */
#include "app/scenes/title_scene.h"

#include <algorithm>

#include "app/scenes/game.h"
#include "app/scenes/menu_rows.h"
#include "app/scenes/replay_requests.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "app/scenes/title_setup.h"
#include "app/shell/main_wnd.h"
#include "core/err_box.h"
#include "core/globals.h"
#include "core/text.h"
#include "data/system_data.h"
#include "engine/palette_animation.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"

// Init replaces x in picture mode, where it depends on the width of the picture.
SCENEPOS g_TitleMenuPos = {192, 240, {0, 0}};
SCENEPOS g_ContinueListPos = {160, 160, {0, 0}};

namespace {

// The title's pictures of the fixed surface table.
enum { PIC_TITLE = 47, PIC_GAMEMODE = 48, PIC_ACCESSORY = 49, PIC_WINDOW = 45 };
const int kTitlePictures[] = {PIC_TITLE, PIC_GAMEMODE, PIC_ACCESSORY, PIC_WINDOW};

enum { BUTTON_DECIDE = 1, BUTTON_CANCEL = 2 };
enum { STATE_MENU = 1, STATE_CONTINUE = 2 };
constexpr int kContinueRowsShown = 10;

// Without an input device the states get a shared idle input, so they need no check of their own.
cInput &PlayerInput() {
  static cInput s_None;
  return g_Inputs.empty() ? s_None : g_Inputs.At(0);
}

// The picture mode's rows come from GameMode.bmp instead of the font.
bool PictureMode() { return g_SystemData.m_bTitleMenuPicture != 0; }

// The ranking flag is set along with the mode so that the two always agree; a mode without a
// ranking setting gets 0.
void SetPlayMode(int nMode) {
  g_Game.m_nPlayMode = nMode;
  g_Game.m_bRanking = RankingEnabled(nMode);
}

// The free-play dialog runs on the main window's thread, which also loads the
// chosen file; the game thread waits for the answer.
int RequestOpenStage() { return SendRequest(WM_OPEN_STAGE, 0, 0, &g_RequestDone) != 0; }

}  // namespace

cScene *NewTitleScene() { return new cTitleScene; }

cTitleScene::cTitleScene() { m_StateFunc = {StateFadeIn, Menu, ContinueSlots, StateLeave}; }

cTitleScene::~cTitleScene() {
  for (int n : kTitlePictures) DDReleaseSurface(&g_Surfaces[n]);
  ReleaseSceneSurfaces();
}

void cTitleScene::Main() {
  cInput &in = PlayerInput();
  in.ApplyRepeat();
  in.TriggerButtons(BUTTON_DECIDE | BUTTON_CANCEL);
  Step();
}

void cTitleScene::Init() {
  PlayScreenBgm(0);
  // The pictures come first: the menu position and the box size below are taken from the width of
  // the game mode picture.
  if (!DDCreateSurfaces(g_Surfaces, kTitlePictures, 4)) RequestMainWindowClose();
  g_MenuCursor.Reset();
  // m_nItem maps each shown row to its menu kind, so rows and kinds need not have the same
  // numbers.
  m_nItemNum = BuildMenuRows(g_SystemData.m_TitleMenu, m_nItem, TITLE_ENTRIES);
  // Coming back to the title puts the cursor on the entry chosen last, which Choose stored.
  g_MenuCursor.m_pTop->nY = RowOfKind(m_nItem, m_nItemNum, g_Game.m_nTitleChoice);
  // The rows lie 32 pixels inside the box, so they end up centred on x 320: a picture 200 wide
  // puts the box at 188 and the rows at 220 to 420.
  if (PictureMode()) g_TitleMenuPos.x = 288 - g_Surfaces[PIC_GAMEMODE].nWidth / 2;
  BuildMenuBox();
  m_nSubStep = 0;
}

DDSURFACEDATA *cTitleScene::MenuBox() { return g_SceneSurfaces.empty() ? nullptr : &g_SceneSurfaces.At(0); }

void cTitleScene::BuildMenuBox() {
  ReleaseSceneSurfaces();
  int nWidth;
  if (PictureMode()) {
    nWidth = g_Surfaces[PIC_GAMEMODE].nWidth + 32;
  } else {
    int nLongest = 0;
    for (int i = 0; i < m_nItemNum; ++i)
      nLongest = std::max(nLongest, GetCharCount(g_SystemData.m_TitleMenu.At(m_nItem[i]).m_strText.c_str()));
    // For example, a longest text of 5 characters gives a width of 194, and 4 rows give a height
    // of 130.
    nWidth = 32 * nLongest + 34;
  }
  int nHeight = 32 * m_nItemNum + 2;
  if (!DDAddSurface(g_SceneSurfaces, g_SceneSurfaceDefs, nWidth, nHeight, 1, 0)) {
    RequestMainWindowClose();
    return;
  }
  DrawMenuRows();
}

void cTitleScene::DrawMenuRows() {
  DDSURFACEDATA *box = MenuBox();
  if (!box) return;
  DDFill(box, 0);
  if (PictureMode()) {
    DDSURFACEDATA *rows = &g_Surfaces[PIC_GAMEMODE];
    // The source row is chosen by kind, not by position: kind 3 shown in row 1 is copied from y 96
    // to y 32.
    for (int i = 0; i < m_nItemNum; ++i) DDBlt(box, 32, 32 * i, rows->nWidth, 32, rows, 0, 32 * m_nItem[i], 0);
    return;
  }
  DDDrawFramedPicture(box, 1, 1, box->nWidth - 2, box->nHeight - 2, &g_Surfaces[PIC_WINDOW], 1, 240);
  for (int i = 0; i < m_nItemNum; ++i)
    g_Fonts[2].Printf(box, 32, 32 * i, "%s", g_SystemData.m_TitleMenu.At(m_nItem[i]).m_strText.c_str());
}

void cTitleScene::DrawTitleFrame() {
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, &g_Surfaces[PIC_TITLE], 0, 0, 0);
  DDSURFACEDATA *box = MenuBox();
  // A restored box has lost its pixels, so its rows are drawn again before it is copied, and the
  // mark is cleared.
  if (box && box->bLost) {
    DrawMenuRows();
    box->bLost = 0;
  }
  if (box) DDBlt(&g_BackBuffer, g_TitleMenuPos.x, g_TitleMenuPos.y, box->nWidth, box->nHeight, box, 0, 0, 1);
  AnimatePalette();
}

void cTitleScene::FadeIn() {
  if (!lpDTCon && g_Bpp == 8) DrawMenuRows();
  DrawTitleFrame();
  if (!SceneFadeInStep()) return;
  m_nState = STATE_MENU;
  m_nRedraw = 2;
}

// The state table holds plain function pointers, so these static functions pass the call on to the
// object.
void cTitleScene::Menu(cScene *pScene) { static_cast<cTitleScene *>(pScene)->OnMenu(); }
void cTitleScene::ContinueSlots(cScene *pScene) { static_cast<cTitleScene *>(pScene)->OnContinueSlots(); }

void cTitleScene::OnMenu() {
  cInput &in = PlayerInput();
  g_MenuCursor.MoveGrid(in, g_TitleMenuPos.x, g_TitleMenuPos.y, 0, 32, 1, m_nItemNum);
  PlayCursorSound(in, 2, 0);
  const MENUCURSOR &c = *g_MenuCursor.m_pTop;
  if (in.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    // A cursor outside the rows gives TITLE_ENTRIES, which is no menu kind, instead of reading
    // past m_nItem.
    Choose(c.nY >= 0 && c.nY < m_nItemNum ? m_nItem[c.nY] : TITLE_ENTRIES);
    // A dialog may have been over the picture, or the continue list follows.
    m_nRedraw = 2;
    return;
  }
  // The picture stays as it is until the cursor moves or a lost surface came back.
  DDSURFACEDATA *box = MenuBox();
  // m_Drawn holds the cursor as last painted; a difference asks for two frames of drawing, which
  // m_nRedraw counts down.
  if (c.nPosX != m_Drawn.nPosX || c.nPosY != m_Drawn.nPosY || (box && box->bLost)) m_nRedraw = 2;
  if (m_nRedraw == 0) {
    AnimatePalette();
    return;
  }
  --m_nRedraw;
  DrawTitleFrame();
  DDBlt(&g_BackBuffer, c.nPosX, c.nPosY, 32, 32, &g_Surfaces[PIC_ACCESSORY], 0, 0, 1);
  m_Drawn = c;
}

void cTitleScene::Choose(int nKind) {
  g_Game.m_nTitleChoice = nKind;
  switch (nKind) {
    case TITLE_NEWGAME:
      SetPlayMode(0);
      SetupNewGame();
      Leave(SCENE_WORLDMAP);
      break;
    case TITLE_CONTINUE:
      SetPlayMode(0);
      // The list gets a cursor level of its own, so the menu's cursor is still in place when
      // cancel pops it.
      g_MenuCursor.Push(0);
      m_nState = STATE_CONTINUE;
      m_nSubStep = 0;
      break;
    case TITLE_CHALLENGE:
      SetPlayMode(1);
      StartChallengeProgress();
      Leave(SCENE_CHALLENGE);
      break;
    case TITLE_FREE:
      SetPlayMode(2);
      // When no stage was opened the state is left alone, and the menu simply goes on.
      if (RequestOpenStage()) Leave(SCENE_PLAY);
      break;
    case TITLE_REPLAY:
      SetPlayMode(3);
      if (RequestOpenReplay()) Leave(SCENE_PLAY);
      break;
    case TITLE_OPTIONS: Leave(SCENE_OPTION); break;
    case TITLE_QUIT: RequestMainWindowClose(); break;
    default: break;  // an entry beyond the seven kinds does nothing
  }
}

void cTitleScene::OnContinueSlots() {
  cInput &in = PlayerInput();
  MENUCURSOR &c = *g_MenuCursor.m_pTop;
  // The slot files are read once, on the first frame of the list, and not on each frame.
  if (m_nSubStep == 0) {
    c = MENUCURSOR{};
    m_nTopRow = 0;
    m_nSubStep = 1;
    LoadSlotList(g_SaveSlots);
  }
  const int nSlots = (int)g_SaveSlots.size();
  m_nRows = std::min(nSlots, kContinueRowsShown);
  g_MenuCursor.MoveList(in, 1, &m_nTopRow, g_ContinueListPos.y, 16, g_ContinueListPos.x, m_nRows, nSlots, 1);
  PlayCursorSound(in, 3, 0);
  if (in.m_wButton & BUTTON_DECIDE) {
    // c.nY counts from the first slot of the whole list, not from the top row shown, so it serves
    // directly as the slot number.
    bool bUsed = c.nY >= 0 && c.nY < nSlots && g_SaveSlots.At(c.nY).m_bUsed;
    // A slot that cannot be read is refused like an empty one, with a box that says why when it is there.
    if (!bUsed || !g_SaveData.LoadSlot(c.nY)) {
      PlaySystemSE(3);
      return;
    }
    PlaySystemSE(1);
    Leave(SCENE_WORLDMAP);
    return;
  }
  if (in.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    g_MenuCursor.Pop(1);
    m_nState = STATE_MENU;
    m_nSubStep = 0;
    // The list was painted over the menu, so the title picture and the box must be drawn again.
    m_nRedraw = 2;
    return;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, &g_Surfaces[PIC_TITLE], 0, 0, 0);
  AnimatePalette();
  DrawSlotList(&g_BackBuffer, g_ContinueListPos.x, g_ContinueListPos.y, g_SaveSlots, m_nTopRow, m_nRows);
  DDBlt(&g_BackBuffer, c.nPosX, c.nPosY, 16, 16, &g_Surfaces[PIC_ACCESSORY], 64, 0, 1);
}

void cTitleScene::FadeOut() {
  // Nothing is redrawn here: the palette fades over the picture that the last state left.
  if (!SceneFadeOutStep()) return;
  DDFill(&g_BackBuffer, 16);
  // This also drops the level pushed for the slot list when a loaded slot, not cancel, ended it.
  g_MenuCursor.Reset();
  g_Game.m_nPrevScene = SCENE_TITLE;
  g_Game.m_nScene = g_Game.m_nNextScene;
}
