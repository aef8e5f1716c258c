// The world-map menu: save to a story slot, the autosave switch, back to the map
// or to the title.
#include <cstring>

#include "app/scenes/game.h"
#include "app/scenes/menu_rows.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/scenes/story_slots.h"
#include "app/shell/main_wnd.h"
#include "core/err_box.h"
#include "core/text.h"
#include "data/system_data.h"
#include "engine/palette_animation.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"

namespace {

// Init creates these and the destructor releases them; Init passes the count 3 by hand, so it has
// to change with the list.
const int kPictures[] = {45, 50, 49};
enum { MENU_X = 264, MENU_Y = 192, SLOTS_X = 152, SLOTS_Y = 160 };
enum { BUTTON_DECIDE = 1, BUTTON_CANCEL = 2 };
// Where the menu's choices lead: state kind + 2.
enum { STATE_MENU = 1, STATE_SAVE = 2, STATE_AUTOSAVE = 3, STATE_BACK = 4, STATE_TITLE = 5, STATE_FADEOUT = 6 };

DDSURFACEDATA *Back() { return &g_BackBuffer; }

// A 16 × 16 cell of the accessory picture (64, 0 the box cursor; 80, 0 the list cursor).
void DrawCursor(int sx, int x, int y) { DDBlt(Back(), x, y, 16, 16, &g_Surfaces[49], sx, 0, 1); }

cMapMenuScene *Self(cScene *p) { return static_cast<cMapMenuScene *>(p); }

}  // namespace

// The entries stand in the order of the STATE_ numbers, with the fade-in at 0, so the enum and
// this table have to change together.
cMapMenuScene::cMapMenuScene() {
  m_StateFunc = {StateFadeIn, Menu, SaveSlots, AutoSave, BackToMap, ConfirmTitle, StateLeave};
}

cMapMenuScene::~cMapMenuScene() {
  for (int n : kPictures) DDReleaseSurface(&g_Surfaces[n]);
}

cScene *NewMapMenuScene() { return new cMapMenuScene; }

// Repeat and trigger handling come before Step, so the state functions read input that has already
// been through both.
void cMapMenuScene::Main() {
  cInput &input = g_Inputs.At(0);
  input.ApplyRepeat();
  input.TriggerButtons(3);
  Step();
}

void cMapMenuScene::Init() {
  PlayScreenBgm(1);
  // If the pictures fail, the window is asked to close by a posted message; that call returns at
  // once and Init still runs to its end.
  if (!DDCreateSurfaces(g_Surfaces, kPictures, 3)) PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
  // More entries enabled than the menu has rows: the first four are shown.
  m_nItemNum = BuildMenuRows(g_SystemData.m_MapMenu, m_nItem, 4);
  g_MenuCursor.Reset();
}

void cMapMenuScene::DrawBackground() {
  DDFill(Back(), 16);
  int longest = 0;
  for (int i = 0; i < m_nItemNum; ++i) {
    int n = GetCharCount(g_SystemData.m_MapMenu.At(m_nItem[i]).m_strText.c_str());
    if (n > longest) longest = n;
  }
  // One column of 16 pixels is added to the longest entry because the text starts 16 pixels in,
  // beside the cursor: 6 characters give a width of 112.
  DDDrawFramedPicture(Back(), MENU_X, MENU_Y, (longest + 1) * 16, 16 * m_nItemNum, &g_Surfaces[45], 1, 240);
  for (int i = 0; i < m_nItemNum; ++i)
    g_Fonts[1].Printf(Back(), MENU_X + 16, MENU_Y + 16 * i, "%s", g_SystemData.m_MapMenu.At(m_nItem[i]).m_strText.c_str());
  const int total = g_SaveData.m_nTotalScore;
  if (g_SystemData.m_bMapShowTotal && total > 0) {
    const std::string &label = g_SystemData.m_strMessage.At(4);
    // Label characters and digits count 16 pixels each: 5 characters and a total of 1200 give 144,
    // so the box starts at 320 - 72 = 248.
    int w = (GetCharCount(label.c_str()) + CountDigits(total)) * 16;
    g_Fonts[1].DrawBox(Back(), 320 - w / 2, 260, w, 16);
    g_Fonts[1].Printf(Back(), 320 - w / 2, 260, "%s%d", label.c_str(), total);
  }
  AnimatePalette();
}

// The cursor is drawn at the first row from constants, since MoveGrid does not run before Menu
// does.
void cMapMenuScene::FadeIn() {
  DrawBackground();
  DrawCursor(64, MENU_X, MENU_Y);
  if (SceneFadeInStep()) m_nState = STATE_MENU;
}

void cMapMenuScene::Menu(cScene *pScene) {
  cMapMenuScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  g_MenuCursor.MoveGrid(input, MENU_X, MENU_Y, 0, 16, 1, s->m_nItemNum);
  PlayCursorSound(input, 2, 0);
  MENUCURSOR &c = *g_MenuCursor.m_pTop;
  if (input.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    // A cursor row outside the shown entries counts as the first one.
    int kind = s->m_nItem[c.nY < 0 || c.nY >= s->m_nItemNum ? 0 : c.nY];
    // An entry beyond the four kinds leads nowhere.
    if (kind < 0 || kind > 3) return;
    // Kind 0 leads to saving (state 2) and kind 3 to the title question (state 5). The cursor
    // level pushed next is for the submenu, which pops it to bring the menu's own row back.
    s->m_nState = kind + 2;
    g_MenuCursor.Push(0);
  } else if (input.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    s->m_nState = STATE_BACK;
  } else {
    s->DrawBackground();
    DrawCursor(64, c.nPosX, c.nPosY);
  }
}

// Saves the game to a slot; the slot is the game's only once the file is written.
void cMapMenuScene::SaveToSlot(int nSlot) {
  cSaveData &sd = g_SaveData;
  const int old = sd.m_nSlot;
  // SaveSlot runs with the new number already in place, so a failed write has to put the old one
  // back.
  sd.m_nSlot = nSlot;
  if (sd.SaveSlot(nSlot)) {
    PlaySystemSE(5);
  } else {
    sd.m_nSlot = old;
    PlaySystemSE(3);
  }
}

// Works in three sub-steps: 0 sets up and falls through to 1 in the same frame, 1 picks a slot
// from the list, 2 asks for confirmation on a cursor level of its own. Going back to the menu
// resets the sub-step to 0, so the list is loaded again on the next visit.
void cMapMenuScene::SaveSlots(cScene *pScene) {
  cMapMenuScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  const int nSlots = (int)g_SaveSlots.size();
  if (s->m_nSubStep == 0) {
    *g_MenuCursor.m_pTop = MENUCURSOR{};
    // No slot yet (-1): the list starts on slot 1.
    int y = g_SaveData.m_nSlot < 0 ? 0 : g_SaveData.m_nSlot >= nSlots ? nSlots - 1 : g_SaveData.m_nSlot;
    g_MenuCursor.m_pTop->nY = y;
    s->m_nSubStep = 1;
    LoadSlotList(g_SaveSlots);
    s->m_nRows = nSlots < 10 ? nSlots : 10;
    // The game's slot stands at the top unless the list would end short of its rows.
    s->m_nTopRow = ClampTopRow(y, nSlots, s->m_nRows);
  }
  if (s->m_nSubStep == 1) {
    g_MenuCursor.MoveList(input, 1, &s->m_nTopRow, SLOTS_Y, 16, SLOTS_X, s->m_nRows, nSlots, 1);
    PlayCursorSound(input, 3, 0);
    if (input.m_wButton & BUTTON_DECIDE) {
      PlaySystemSE(1);
      g_MenuCursor.Push(0);
      s->m_nSubStep = 2;
      // The confirmation starts on row 1, which does not save, so pressing decide twice in a row
      // leaves the slot's file as it was.
      g_MenuCursor.m_pTop->nY = 1;
    } else if (input.m_wButton & BUTTON_CANCEL) {
      PlaySystemSE(2);
      g_MenuCursor.Pop(1);
      s->m_nState = STATE_MENU;
      s->m_nSubStep = 0;
    } else {
      DDFill(Back(), 16);
      DrawSlotList(Back(), SLOTS_X, SLOTS_Y, g_SaveSlots, s->m_nTopRow, s->m_nRows);
      DrawCursor(64, g_MenuCursor.m_pTop->nPosX, g_MenuCursor.m_pTop->nPosY);
    }
    return;
  }
  // The confirmation: save here, or not.
  const int x = GetMessageWindowX(320, 12, 2, 1);
  g_MenuCursor.MoveGrid(input, x, 400, 0, 16, 1, 2);
  PlayCursorSound(input, 2, 0);
  if (input.m_wButton & BUTTON_DECIDE) {
    // The slot is the row of the list's cursor, one level below the confirmation's, so it has to
    // be read before Pop drops a level.
    if (g_MenuCursor.m_pTop->nY == 0)
      s->SaveToSlot(g_MenuCursor.m_pPrev->nY);
    else
      PlaySystemSE(1);
    g_MenuCursor.Pop(1);
    s->m_nSubStep = 1;
  } else if (input.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    g_MenuCursor.Pop(1);
    s->m_nSubStep = 1;
  } else {
    DDFill(Back(), 16);
    DrawSlotList(Back(), SLOTS_X, SLOTS_Y, g_SaveSlots, s->m_nTopRow, s->m_nRows);
    DrawMessageWindow(Back(), x, 400, 12, 2, 1);
    // The list's cursor stays visible in its other picture to mark the slot in question, while the
    // active one moves in the confirmation.
    DrawCursor(80, g_MenuCursor.m_pPrev->nPosX, g_MenuCursor.m_pPrev->nPosY);
    DrawCursor(64, g_MenuCursor.m_pTop->nPosX, g_MenuCursor.m_pTop->nPosY);
  }
}

// Switches autosave on or off, or just shows a message when the game has no slot. Without a button
// press it draws and returns; decide or cancel falls through to the common end, which goes back to
// the menu.
void cMapMenuScene::AutoSave(cScene *pScene) {
  cMapMenuScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  cSaveData &sd = g_SaveData;
  if (s->m_nSubStep == 0) {
    *g_MenuCursor.m_pTop = MENUCURSOR{};
    g_MenuCursor.m_pTop->nY = sd.m_bAutoSave ? 0 : 1;
    // With no slot (-1) there is no file to write to, so sub-step 2 shows the message instead of
    // the choice.
    s->m_nSubStep = sd.m_nSlot == -1 ? 2 : 1;
  }
  const bool bDecide = (input.m_wButton & BUTTON_DECIDE) != 0, bCancel = (input.m_wButton & BUTTON_CANCEL) != 0;
  if (s->m_nSubStep == 1) {
    const int x = GetMessageWindowX(320, 14, 2, 1);
    g_MenuCursor.MoveGrid(input, x, 224, 0, 16, 1, 2);
    PlayCursorSound(input, 2, 0);
    if (bDecide) {
      PlaySystemSE(1);
      // Row 0 is on, and it writes the game's slot at once instead of waiting for the next
      // autosave.
      if (g_MenuCursor.m_pTop->nY == 0) {
        // A write that fails is heard; autosave is still switched on.
        if (!sd.SaveSlot(sd.m_nSlot)) PlaySystemSE(3);
        sd.m_bAutoSave = 1;
      } else {
        sd.m_bAutoSave = 0;
      }
    } else if (bCancel) {
      PlaySystemSE(2);
    } else {
      DDFill(Back(), 16);
      DrawMessageWindow(Back(), x, 224, 14, 2, 1);
      DrawCursor(64, g_MenuCursor.m_pTop->nPosX, g_MenuCursor.m_pTop->nPosY);
      return;
    }
  } else {
    // No slot chosen yet: message 16 until a button is pressed.
    if (bDecide) {
      PlaySystemSE(1);
    } else if (bCancel) {
      PlaySystemSE(2);
    } else {
      DDFill(Back(), 16);
      DrawMessageWindow(Back(), GetMessageWindowX(320, 16, 1, 0), 232, 16, 1, 0);
      return;
    }
  }
  // Drops the level that Menu pushed, so the menu's cursor is back on the entry it came from;
  // sub-step 0 makes the next visit set up anew.
  g_MenuCursor.Pop(1);
  s->m_nSubStep = 0;
  s->m_nState = STATE_MENU;
}

void cMapMenuScene::BackToMap(cScene *pScene) {
  pScene->m_nSubStep = 0;
  pScene->Leave(1);
}

void cMapMenuScene::ConfirmTitle(cScene *pScene) {
  cMapMenuScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  if (s->m_nSubStep == 0) {
    *g_MenuCursor.m_pTop = MENUCURSOR{};
    // Starts on row 1, which stays in the menu, so a repeated press of decide does not leave for
    // the title.
    g_MenuCursor.m_pTop->nY = 1;
    s->m_nSubStep = 1;
  }
  const int x = GetMessageWindowX(320, 17, 2, 1);
  g_MenuCursor.MoveGrid(input, x, 224, 0, 16, 1, 2);
  PlayCursorSound(input, 2, 0);
  if (input.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    if (g_MenuCursor.m_pTop->nY == 0) {
      // Scene 0 is the title. The return matters: the lines at the end would set the state back to
      // the menu.
      s->Leave(0);
      return;
    }
  } else if (input.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
  } else {
    DDFill(Back(), 16);
    DrawMessageWindow(Back(), x, 224, 17, 2, 1);
    DrawCursor(64, g_MenuCursor.m_pTop->nPosX, g_MenuCursor.m_pTop->nPosY);
    return;
  }
  g_MenuCursor.Pop(1);
  s->m_nSubStep = 0;
  s->m_nState = STATE_MENU;
}

void cMapMenuScene::FadeOut() {
  // The picture is drawn again under every step: the fade darkens it, not the last step's result.
  DrawBackground();
  if (!SceneFadeOutStep()) return;
  DDFill(Back(), 16);
  g_Game.m_nPrevScene = SCENE_MAPMENU;
  // The dispatcher acts on this number in its next frame and deletes this scene then, so the
  // member written below still exists.
  g_Game.m_nScene = g_Game.m_nNextScene;
  m_nState = -1;
}
