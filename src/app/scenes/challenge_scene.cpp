// The challenge select: the challenge stages opened so far with their cleared
// marks and best values, a ranking preview, and the chosen stage started.
#include <string>

#include "app/scenes/game.h"
#include "app/scenes/menu_rows.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/scenes/title_setup.h"
#include "app/shell/main_wnd.h"
#include "core/err_box.h"
#include "core/text.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"

namespace {

enum { LIST_X = 32, LIST_Y = 160, ROW_PITCH = 32 };
enum { BUTTON_DECIDE = 1, BUTTON_CANCEL = 2, BUTTON_PREVIEW = 4, BUTTON_GENRE = 8 };

cChallengeScene *Self(cScene *p) { return static_cast<cChallengeScene *>(p); }

// Rankings of challenge stages (ranking setting 1).
bool ChallengeRankingOn() { return RankingEnabled(1) != 0; }

}  // namespace

// The table's order gives the state numbers: 0 fades in, 1 is the list, 2 leaves. StageList tests
// for state 1 by number, so a new entry must not shift it.
cChallengeScene::cChallengeScene() : cPanelScene(15) { m_StateFunc = {StateFadeIn, StageList, StateLeave}; }

cScene *NewChallengeScene() { return new cChallengeScene; }

// The rows shown depend on the stage count and the top row, so this runs again when m_nTopRow may
// have changed.
void cChallengeScene::Count() {
  m_nStageNum = ChallengeStageCount();
  m_nRows = ChallengeRowsShown(m_nStageNum, m_nTopRow);
}

void cChallengeScene::Init() {
  PlayScreenBgm(2);
  g_MenuCursor.Reset();
  // The cursor and top row of the last visit come back before Count and DrawPanel, which work from
  // them. Cursor rows count from 0 and stages from 1, hence the + 1 below.
  g_MenuCursor.m_pTop->nY = g_Game.m_nChallengeCursor;
  m_nTopRow = g_Game.m_nChallengeTop;
  PrepareChallengeStage(g_MenuCursor.m_pTop->nY + 1);
  CreatePictures();
  Count();
  DrawPanel();
  m_nSubStep = 0;
}

// Renders everything but the cursor into the panel, so it runs on entry and after input that can
// change the picture; StageList then puts the cursor on the back buffer.
void cChallengeScene::DrawPanel() {
  DDSURFACEDATA *panel = Panel();
  if (!panel) return;
  Font &big = g_Fonts[2];
  DDFill(panel, 16);
  big.DrawBox(panel, 1, 1, 638, 478);
  const std::string &title = g_SystemData.m_TitleMenu.size() > 2 ? g_SystemData.m_TitleMenu.At(2).m_strText : "";
  // Centred at 32 pixels a character: a title of 5 characters starts at 320 - 80 = 240.
  big.Printf(panel, 320 - 16 * GetCharCount(title.c_str()), 32, "%s", title.c_str());
  const cSaveData &sd = g_SaveData;
  if (g_SystemData.m_bChallengeShowTotal && sd.m_nTotalScore > 0) {
    const std::string &label = g_SystemData.m_strMessage.At(4);
    int w = (GetCharCount(label.c_str()) + CountDigits(sd.m_nTotalScore)) * 16;
    g_Fonts[1].Printf(panel, 320 - w / 2, 88, "%s%d", label.c_str(), sd.m_nTotalScore);
  }
  const bool bShowBest = g_SystemData.m_bChallengeShowRecord != 0;
  if (!sd.m_bRankingPreview && bShowBest) big.Printf(panel, 32, 128, "         %s", g_SystemData.m_strMessage.At(3).c_str());
  const std::string &stage = g_SystemData.m_strMessage.At(0);
  const int c = GetCharCount(stage.c_str());
  for (int i = 0; i < m_nRows; ++i) {
    const int y = LIST_Y + ROW_PITCH * i, e = m_nTopRow + i;
    big.Printf(panel, 64, y, "%s%d", stage.c_str(), e + 1);
    // A stage without a saved record keeps its name but gets neither mark nor best value.
    if (e < 0 || e >= (int)sd.m_ChallengeRecord.size()) continue;
    const cChallengeRecord &rec = sd.m_ChallengeRecord.At(e);
    // Both columns move with the length of the stage word: with 5 characters the mark stands at x
    // 288 and the best value at 352.
    if (rec.m_bClear) DDBlt(panel, (c + 4) * 32, y, 32, 32, &g_Surfaces[49], 96, 0, 1);
    if (bShowBest) big.Printf(panel, 32 * c + 192, y, "%d", rec.m_nBest);
  }
  if (ChallengeRankingOn() && sd.m_bRankingPreview) g_Ranking.Draw(panel, 292, 108, sd.m_nRankingGenre, -1);
}

// When the stage cannot be entered, Leave is not called and the list stays open; the path is built
// just for the error box. On success the cursor and top row are stored for Init to restore on the
// way back.
void cChallengeScene::Decide() {
  const int nStage = g_MenuCursor.m_pTop->nY + 1;
  if (!EnterChallengeStage(nStage)) {
    std::string path;
    MakeChallengeStagePath(path, nStage);
    PlaySystemSE(3);
    ErrBoxF("ステージファイル %s が読み込めません！", path.c_str());
    return;
  }
  PlaySystemSE(1);
  g_Game.m_nChallengeCursor = g_MenuCursor.m_pTop->nY;
  g_Game.m_nChallengeTop = m_nTopRow;
  g_Game.m_nPrevScene = SCENE_CHALLENGE;
  Leave(SCENE_PLAY);
}

void cChallengeScene::StageList(cScene *pScene) {
  cChallengeScene *s = Self(pScene);
  const cInput &input = g_Inputs.At(0);
  s->Count();
  g_MenuCursor.MoveList(input, 1, &s->m_nTopRow, LIST_Y, ROW_PITCH, LIST_X, s->m_nRows, s->m_nStageNum, 1);
  PlayCursorSound(input, 3, 0);
  // The top row may have moved with the cursor, so the rows are counted again, and the stage under
  // the cursor is prepared before the panel is redrawn.
  if (input.m_wDir & 15) {
    s->Count();
    PrepareChallengeStage(g_MenuCursor.m_pTop->nY + 1);
    s->DrawPanel();
  }
  const uint16_t b = input.m_wButton;
  const int mode = g_Game.m_nPlayMode;
  if (b & BUTTON_DECIDE) {
    // An empty list has no stage to start.
    if (s->m_nStageNum > 0) {
      s->Decide();
      // Still being in state 1 means the stage was not entered, and this frame goes on to draw the
      // list.
      if (s->m_nState != 1) return;
    }
  } else if (b & BUTTON_CANCEL) {
    PlaySystemSE(2);
    g_Game.m_nPrevScene = SCENE_CHALLENGE;
    s->Leave(SCENE_TITLE);
    return;
  } else if (b & BUTTON_PREVIEW) {
    if (ChallengeRankingOn()) {
      PlaySystemSE(6);
      g_SaveData.m_bRankingPreview = !g_SaveData.m_bRankingPreview;
    } else {
      g_SaveData.m_bRankingPreview = 0;
    }
    s->DrawPanel();
  } else if (b & BUTTON_GENRE) {
    if (ChallengeRankingOn() && g_SystemData.GetRankingGenreNum(mode) >= 2) {
      PlaySystemSE(6);
      g_SaveData.ShiftRankingGenre(mode, 1);
    }
    s->DrawPanel();
  }
  s->DrawFrame();
  DDBlt(&g_BackBuffer, g_MenuCursor.m_pTop->nPosX, g_MenuCursor.m_pTop->nPosY, 32, 32, &g_Surfaces[49], 0, 0, 1);
}

// Draws the frame again under each fade step until the last one. Setting m_nScene does not delete
// this object yet: cGame::ChangeScene does that in the next frame.
void cChallengeScene::FadeOut() {
  DrawFrame();
  if (!SceneFadeOutStep()) return;
  DDFill(&g_BackBuffer, 16);
  g_MenuCursor.Reset();
  g_Game.m_nPrevScene = SCENE_CHALLENGE;
  g_Game.m_nScene = g_Game.m_nNextScene;
}
