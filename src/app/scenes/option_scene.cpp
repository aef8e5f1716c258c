// The options screen: colour scheme, music, sound volume, the ranking
// registration mode and the fixed ranking name, kept in Option.dat.
#include <string>

#include "app/scenes/game.h"
#include "app/scenes/menu_rows.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/option_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/shell/main_wnd.h"
#include "core/err_box.h"
#include "core/tables.h"
#include "core/text.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"
#include "media/sound/bgm.h"
#include "media/sound/sound_effects.h"

namespace {

enum { LIST_X = 48, LIST_Y = 96 };
enum { BUTTON_DECIDE = 1, BUTTON_CANCEL = 2 };
enum { DIR_UP = 4, DIR_DOWN = 8 };
// A kind is an entry's index in m_OptionMenu, because BuildMenuRows stores indices; these values
// must follow the order of that menu.
enum { KIND_SCHEME = 0, KIND_BGM = 1, KIND_VOLUME = 2, KIND_ENTRY_MODE = 3, KIND_NAME = 4, KIND_BACK = 5 };

// The cast is unchecked, so the state functions that use it may only be given a cOptionScene.
cOptionScene *Self(cScene *p) { return static_cast<cOptionScene *>(p); }

}  // namespace

// The mask 3 is BUTTON_DECIDE plus BUTTON_CANCEL. OptionList must stay at index 1, the state
// FadeIn selects once the fade is done.
cOptionScene::cOptionScene() : cPanelScene(3) { m_StateFunc = {StateFadeIn, OptionList, StateLeave}; }

cScene *NewOptionScene() { return new cOptionScene; }

void cOptionScene::Init() {
  PlayScreenBgm(3);
  g_MenuCursor.Reset();
  // More entries enabled than the screen has rows: the first six are shown.
  m_nItemNum = BuildMenuRows(g_SystemData.m_OptionMenu, m_nItem, 6);
  // FadeOut compares against this copy, so a value changed and then put back counts as unchanged.
  m_Entered = g_OptionData;
  // Has to come before DrawPanel, which draws nothing while there is no panel.
  CreatePictures();
  DrawPanel();
  m_nSubStep = 0;
}

// Draws from the live g_OptionData, so whoever changes an option must call this again before the
// change shows in the panel.
void cOptionScene::DrawPanel() {
  DDSURFACEDATA *panel = Panel();
  if (!panel) return;
  const cOptionData &opt = g_OptionData;
  DDFill(panel, 16);
  g_Fonts[2].DrawBox(panel, 1, 1, 638, 478);
  const std::string &title = g_SystemData.m_TitleMenu.size() > 5 ? g_SystemData.m_TitleMenu.At(5).m_strText : "";
  g_Fonts[2].Printf(panel, 320 - 16 * GetCharCount(title.c_str()), 32, "%s", title.c_str());
  Font &font = g_Fonts[1];
  for (int i = 0; i < m_nItemNum; ++i) {
    // Uses the same origin and 16-pixel step as MoveGrid in ChooseRow, which keeps text and cursor
    // level: the third row is at 96 + 32 = 128.
    const int y = LIST_Y + 16 * i, kind = m_nItem[i];
    font.Printf(panel, 64, y, "%s", g_SystemData.m_OptionMenu.At(kind).m_strText.c_str());
    switch (kind) {
      case KIND_SCHEME: font.Printf(panel, 208, y, "%d", opt.m_nColorScheme); break;
      case KIND_BGM: font.Printf(panel, 208, y, "%s", opt.m_bBgm ? "ON" : "OFF"); break;
      case KIND_VOLUME: font.Printf(panel, 208, y, "%d", opt.m_nVolume); break;
      case KIND_ENTRY_MODE:
        // The project may name fewer modes than the four an option can hold; the value is then
        // left blank.
        if (opt.m_nRankEntryMode >= 0 && opt.m_nRankEntryMode < (int)g_SystemData.m_strRankEntryMode.size())
          font.Printf(panel, 208, y, "%s", g_SystemData.m_strRankEntryMode.At(opt.m_nRankEntryMode).c_str());
        break;
      case KIND_NAME: font.Printf(panel, 208, y, "%s", opt.m_strRankName.c_str()); break;
      default: break;
    }
  }
}

// m_nSubStep is 0 on entry, 1 while a row is chosen and 2 while its value is edited. Step 0 falls
// through to 1 in the same frame, so the cursor record is cleared once per visit.
void cOptionScene::OptionList(cScene *pScene) {
  cOptionScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  if (s->m_nSubStep == 0) {
    *g_MenuCursor.m_pTop = MENUCURSOR{};
    s->m_nSubStep = 1;
  }
  if (s->m_nSubStep == 1)
    s->ChooseRow(input);
  else
    s->EditValue(input);
}

void cOptionScene::ChooseRow(const cInput &input) {
  g_MenuCursor.MoveGrid(input, LIST_X, LIST_Y, 0, 16, 1, m_nItemNum);
  PlayCursorSound(input, 2, 0);
  const MENUCURSOR &c = *g_MenuCursor.m_pTop;
  if (input.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    // With m_nItem holding 0, 2, 5, row 1 gives kind 2. A cursor outside the list counts as row 0.
    m_nEditKind = m_nItem[c.nY < 0 || c.nY >= m_nItemNum ? 0 : c.nY];
    cOptionData &opt = g_OptionData;
    switch (m_nEditKind) {
      // m_pValue points straight into g_OptionData, so edits take effect without a copy back. The
      // upper limits match those in cOptionData::Normalize.
      case KIND_SCHEME: m_pValue = &opt.m_nColorScheme, m_nMax = 23; break;
      case KIND_BGM: m_pValue = &opt.m_bBgm, m_nMax = 1; break;
      case KIND_VOLUME: m_pValue = &opt.m_nVolume, m_nMax = 10; break;
      case KIND_ENTRY_MODE: m_pValue = &opt.m_nRankEntryMode, m_nMax = 3; break;
      case KIND_NAME:
        // The dialog edits the fixed ranking name (the title's last choice is this screen).
        SendRequest(WM_NAME_ENTRY, 0, 0, &g_NameDlgDone);
        // Shows the name as the dialog left it; no value is edited here, so the sub-step stays at
        // 1.
        DrawPanel();
        return;
      case KIND_BACK:
        m_nSubStep = 0;
        Leave(SCENE_TITLE);
        return;
      default: return;
    }
    m_nMin = 0;
    m_nSavedValue = *m_pValue;
    // The new top record takes over while the chosen row stays behind in m_pPrev, where EditValue
    // reads its position. Both ways out of editing must pop it again.
    g_MenuCursor.Push(0);
    m_nSubStep = 2;
  } else if (input.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    m_nSubStep = 0;
    Leave(SCENE_TITLE);
  } else {
    // The frame covers the whole back buffer, so the cursor has to be drawn after it.
    DrawFrame();
    DDBlt(&g_BackBuffer, c.nPosX, c.nPosY, 16, 16, &g_Surfaces[49], 64, 0, 1);
  }
}

void cOptionScene::EditValue(const cInput &input) {
  // Up raises the value and wins if both directions are held.
  int delta = (input.m_wDir & DIR_UP) ? 1 : (input.m_wDir & DIR_DOWN) ? -1 : 0;
  if (delta) {
    *m_pValue = WrapOptionValue(*m_pValue, delta, m_nMin, m_nMax);
    ApplyValue();
    DrawPanel();
  }
  PlayCursorSound(input, 2, 0);
  if (input.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    g_MenuCursor.Pop(1);
    m_nSubStep = 1;
  } else if (input.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    *m_pValue = m_nSavedValue;
    // Stepping has already applied the scheme or volume, so restoring the number alone would leave
    // the cancelled setting in effect.
    ApplyValue();
    g_MenuCursor.Pop(1);
    m_nSubStep = 1;
    DrawPanel();
  } else {
    const MENUCURSOR &row = *g_MenuCursor.m_pPrev;
    DrawFrame();
    DDBlt(&g_BackBuffer, row.nPosX, row.nPosY, 16, 16, &g_Surfaces[49], 80, 0, 1);
    // A second marker stands at 192, its 16 pixels ending where the value text starts at 208.
    DDBlt(&g_BackBuffer, 192, row.nPosY, 16, 16, &g_Surfaces[49], 64, 0, 1);
  }
}

// The colour scheme and the volume are heard and seen at once; music and the
// registration mode count from when the screen is left.
void cOptionScene::ApplyValue() {
  if (m_nEditKind == KIND_SCHEME) {
    SetColorScheme(g_OptionData.m_nColorScheme);
  } else if (m_nEditKind == KIND_VOLUME) {
    // Keeps the index into g_SEVolumeTable within 0..10.
    const int v = g_OptionData.m_nVolume < 0 ? 0 : g_OptionData.m_nVolume > 10 ? 10 : g_OptionData.m_nVolume;
    for (int i = 0; i < (int)g_SEBanks.size(); ++i) DSSetVolume(&g_SEBanks.At(i), 0, (int)g_SEVolumeTable[v], 0);
  }
}

void cOptionScene::FadeOut() {
  DrawFrame();
  // Until the fade is finished each call only draws a frame; everything below runs once, on the
  // last step.
  if (!SceneFadeOutStep()) return;
  DDFill(&g_BackBuffer, 16);
  // Music is touched only when its running state disagrees with the option, so an unchanged
  // setting does not restart the tune.
  if (!g_Bgm.m_bInit && g_OptionData.m_bBgm) {
    g_Bgm.Release();
    g_Bgm.Init(1, g_BgmOggNames[0], g_BgmMidiNames[0], 5);
    g_CurrentBgm = 0;
  } else if (g_Bgm.m_bInit && !g_OptionData.m_bBgm) {
    g_Bgm.Release();
    g_CurrentBgm = 0;
  }
  // A file that cannot be written, or a newer program's that is kept, leaves
  // the options for this run only, and says so.
  if (!SaveOptionFile(g_OptionData, g_PathTable[43], !g_OptionData.SameAs(m_Entered))) PlaySystemSE(3);
  g_MenuCursor.Reset();
  g_Game.m_nPrevScene = SCENE_OPTION;
  // Comes last, after music, file and cursor are settled, and hands over to the scene held in
  // m_nNextScene.
  g_Game.m_nScene = g_Game.m_nNextScene;
}
