/*
 * Runs the world map through four state functions: fade in, walk, stage box and leaving. The map
 * is composed into the PIC_MAP surface when the view moves or the surface is lost; each drawn
 * frame copies it to the back buffer and puts the hero and the boxes on top. While walking, the
 * top record of g_MenuCursor is the hero's cell; the stage box pushes its own record, which has to
 * be popped before the walk reads the hero's cell again. Stage play is entered only after the
 * stage file was loaded, and FadeOut then makes the scene change.
 */
#include "app/scenes/world_map_scene.h"

#include <algorithm>
#include <cstdio>

#include "app/scenes/game.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/world_stage_rules.h"
#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "platform/fs.h"

SCENEPOS g_StageBoxPos = {0, 260, {0, 0}};
SCENEPOS g_RankingPanelPos = {367, 64, {0, 0}};
int g_bStageLoaded = 0;
int g_nWalkFrame = 0;

namespace {

// The world map's pictures of the fixed surface table; 67 is the composed map.
enum { PIC_BACK = 54, PIC_CHIPS = 52, PIC_EVENTS = 53, PIC_ACCESSORY = 49, PIC_WINDOW = 45, PIC_MAP = 67 };
const int kMapPictures[] = {PIC_BACK, PIC_CHIPS, PIC_EVENTS, PIC_ACCESSORY, PIC_WINDOW, PIC_MAP};

enum { BUTTON_DECIDE = 1, BUTTON_CANCEL = 2, BUTTON_PREVIEW = 4, BUTTON_GENRE = 8 };
enum { STATE_WALK = 1, STATE_STAGEBOX = 2 };
enum { STAGE_ENTRY = 0, STAGE_BLOCKS = 2 };
// The stage box: "enter" and "not now", system messages 10 and 11, centred on x 304.
enum { MSG_BEST_SCORE = 2, MSG_STAGE_BOX = 10 };
constexpr int kPreviewWidth = 272, kPreviewHeight = 352;
constexpr int kViewCols = 20, kViewRows = 15;

// With no input device in the list an idle static one is returned, so the callers can use the
// reference without a check.
cInput &PlayerInput() {
  static cInput s_None;
  return g_Inputs.empty() ? s_None : g_Inputs.At(0);
}

bool SameCell(const MENUCURSOR &a, const MENUCURSOR &b) { return a.nX == b.nX && a.nY == b.nY; }

// Loads the entry's stage file, the newest of its numbered versions; the loader
// and this message say why it failed.
int LoadEntryStage(const cWorldStage &entry) {
  // The world map is the game's own file: its stages lie inside the game folder.
  if (!entry.m_strFile.empty() && ResolveGamePath(entry.m_strFile.c_str()).empty())
    Report("%s : stage outside the game folder; not read", entry.m_strFile.c_str());
  else if (LoadStageFile(entry.m_strFile.c_str(), 1, &g_StageSnapshot))
    return 1;
  // Reached when the path lies outside the game folder as well as when the loader fails. An empty
  // name skips the folder check and goes straight to the loader.
  ErrBoxF("ステージファイル %s が読み込めません！", entry.m_strFile.c_str());
  return 0;
}

}  // namespace

cScene *NewWorldMapScene() { return new cWorldMapScene; }

// The positions must agree with STATE_WALK (1) and STATE_STAGEBOX (2), as m_nState selects from
// this list.
cWorldMapScene::cWorldMapScene() { m_StateFunc = {StateFadeIn, Walk, ConfirmStage, StateLeave}; }

cWorldMapScene::~cWorldMapScene() {
  for (int n : kMapPictures) DDReleaseSurface(&g_Surfaces[n]);
  ReleaseSceneSurfaces();
}

void cWorldMapScene::Main() {
  cInput &in = PlayerInput();
  in.ApplyRepeat();
  in.TriggerButtons(BUTTON_DECIDE | BUTTON_CANCEL | BUTTON_PREVIEW | BUTTON_GENRE);
  Step();
}

bool cWorldMapScene::OnStageEntry() const { return m_Walk.pStage && m_Walk.pStage->m_nKind == STAGE_ENTRY; }

DDSURFACEDATA *cWorldMapScene::Preview() { return g_SceneSurfaces.empty() ? nullptr : &g_SceneSurfaces.At(0); }

void cWorldMapScene::Init() {
  PlayScreenBgm(1);
  // The background's name comes from the map data, so it has to be in the definition before
  // DDCreateSurfaces loads the pictures.
  DDSURFACEDEF &back = g_SurfaceDefs[PIC_BACK];
  std::snprintf(back.szFileName, sizeof back.szFileName, "%s", g_WorldMap.m_strBackFile.c_str());
  if (!DDCreateSurfaces(g_Surfaces, kMapPictures, 6)) RequestMainWindowClose();

  g_MenuCursor.Reset();
  // The total is counted before StartWalk because GetActiveStage compares it with the score an
  // entry needs.
  g_SaveData.RecountTotal();
  StartWalk(m_Walk);

  // Preview() takes entry 0 of the scene surfaces, so the list is emptied before the preview is
  // added.
  ReleaseSceneSurfaces();
  if (DDAddSurface(g_SceneSurfaces, g_SceneSurfaceDefs, kPreviewWidth, kPreviewHeight, 0, 0))
    DrawPreview();
  else
    RequestMainWindowClose();

  if (OnStageEntry()) Prepare();
  // The start cell counts as prepared, which keeps OnWalk from loading its ranking a second time.
  m_LastCursor = *g_MenuCursor.m_pTop;

  // Back from a stage, the game is saved to its slot when the player asked for it.
  const int nSlot = g_SaveData.m_nSlot;
  if (g_SaveData.m_bAutoSave && g_Game.m_nPrevScene == SCENE_PLAY && nSlot >= 0 && nSlot < kStorySlots)
    g_SaveData.SaveSlot(nSlot);

  // StepHero and FollowHero compare with these values; they must name the view composed on the
  // next line, or a later move could leave an old picture standing.
  g_nLastViewX = m_Walk.nViewX;
  g_nLastViewY = m_Walk.nViewY;
  BuildMapSurface();
  m_nSubStep = 0;
}

// ---------------------------------------------------------------- drawing

void cWorldMapScene::BuildMapSurface() {
  DDSURFACEDATA *map = &g_Surfaces[PIC_MAP];
  const cWorldMap &wm = g_WorldMap;
  const int vx = m_Walk.nViewX, vy = m_Walk.nViewY;
  // This colour remains wherever nothing is drawn over it. The background moves with the view: vx
  // = -3 puts its left edge at x 96, while vx = 4 starts at x 0 from source x 128.
  DDFill(map, (DWORD)wm.m_nBackColor);
  // Map cell (0, 0) lies on the background picture's (0, 0).
  if (wm.m_bBackPicture)
    DDBlt(map, std::max(-vx, 0) * 32, std::max(-vy, 0) * 32, 640, 480, &g_Surfaces[PIC_BACK], std::max(vx, 0) * 32,
          std::max(vy, 0) * 32, 0);

  DDBeginSprite(0);
  for (int i = 0; i < kViewRows; ++i)
    for (int j = 0; j < kViewCols; ++j) {
      const int x = vx + j, y = vy + i;
      // Near the map's edge the view reaches past it; a hero in column 0 has vx = -9. MapChipAt
      // clamps its arguments, so without this test the border chips would be repeated outside the
      // map.
      if (x < 0 || y < 0 || x >= wm.m_nWidth || y >= wm.m_nHeight) continue;
      const int chip = MapChipAt(x, y);
      if (chip < 0 || chip >= (int)wm.m_ChipAttr.size()) continue;
      const int c = wm.m_ChipAttr.At(chip).m_nCell;
      // The chip picture holds five cells in a row: cell 7 is taken from x 64, y 32.
      DDBlt(map, 32 * j, 32 * i, 32, 32, &g_Surfaces[PIC_CHIPS], (c % 5) * 32, (c / 5) * 32, 1);
    }
  DDEndSprite();

  DDBeginSprite(0);
  for (int p = 0; p < (int)g_WorldMap.m_Point.size(); ++p) {
    cWorldPoint &point = g_WorldMap.m_Point.At(p);
    const cWorldStage *entry = GetActiveStage(&point);
    if (!entry) continue;
    // The icon number selects the row and the cleared state the column, so a cleared entry with
    // icon 3 is taken from (32, 96).
    DDBlt(map, (point.m_nX - vx) * 32, (point.m_nY - vy) * 32, 32, 32, &g_Surfaces[PIC_EVENTS],
          IsStageCleared(entry) ? 32 : 0, 32 * entry->m_nIcon, 1);
  }
  DDEndSprite();
}

void cWorldMapScene::DrawPreview() {
  if (DDSURFACEDATA *preview = Preview()) g_Ranking.Draw(preview, 0, 0, g_SaveData.m_nRankingGenre, -1);
}

void cWorldMapScene::DrawHero() {
  static const int kSource[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};  // down, up, left, right
  // The facing can come from the save data and indexes kSource, so a value outside 0 to 3 is drawn
  // as facing down.
  const int nDir = m_Walk.nDir >= 0 && m_Walk.nDir < 4 ? m_Walk.nDir : 0;
  if (++g_nWalkFrame >= 80) g_nWalkFrame = 0;
  const int sx = kSource[nDir][0] + (g_nWalkFrame > 40 ? 32 : 0);
  DDBlt(&g_BackBuffer, kMapHeroX, kMapHeroY, 32, 32, &g_Surfaces[PIC_ACCESSORY], sx, kSource[nDir][1], 1);
}

void cWorldMapScene::DrawLifeBox() {
  const int nLife = g_SaveData.m_nLife;
  const bool bUnlimited = nLife == kUnlimitedLives;
  const int n = bUnlimited ? 1 : CountDigits(nLife);
  // The box grows to the left and its right edge stays at 621: 12 lives give n = 2, x = 573 and a
  // width of 48. The infinity sign counts as one digit.
  const int x = 605 - 16 * n;
  g_Fonts[1].DrawBox(&g_BackBuffer, x, 17, (n + 1) * 16, 20);
  DDBlt(&g_BackBuffer, x, 19, 16, 16, &g_Surfaces[PIC_ACCESSORY], 0, 48, 1);
  if (bUnlimited)
    g_Fonts[1].Printf(&g_BackBuffer, x + 16, 19, "∞");
  else
    g_Fonts[1].Printf(&g_BackBuffer, x + 16, 19, "%d", nLife);
}

// Needs a stage under the hero, since m_Walk.pStage is used without a check; DrawMapFrame asks
// OnStageEntry first.
void cWorldMapScene::DrawStageInfo() {
  if (RankingEnabled(0) && g_SaveData.m_bRankingPreview) {
    if (DDSURFACEDATA *preview = Preview()) {
      // A lost preview surface has lost its picture, so the ranking is drawn again before the
      // copy.
      if (preview->bLost) {
        DrawPreview();
        preview->bLost = 0;
      }
      DDBlt(&g_BackBuffer, g_RankingPanelPos.x, g_RankingPanelPos.y, kPreviewWidth, kPreviewHeight, preview, 0, 0, 0);
    }
  }
  const int nBest = m_Walk.nBestScore;
  const bool bShowBest = g_SystemData.m_bMapShowHiScore && nBest > 0;
  // The name moves up by 20 to leave its usual line at 204 to the best score.
  const int y = bShowBest ? 184 : 204;
  const char *name = m_Walk.pStage->m_strTitle.c_str();
  const int n = GetCharCount(name);
  // Characters are 16 wide and centred on x 304, the middle of the hero's cell (288 + 16). Five
  // characters start at 264 and take 80.
  if (n > 0) g_Fonts[1].PrintfBox(&g_BackBuffer, 304 - 8 * n, y, 16 * n, 16, "%s", name);
  if (bShowBest) {
    const std::string &label = g_SystemData.m_strMessage.At(MSG_BEST_SCORE);
    const int w = (GetCharCount(label.c_str()) + CountDigits(nBest)) * 16;
    g_Fonts[1].PrintfBox(&g_BackBuffer, 304 - w / 2, y + 20, w, 16, "%s%d", label.c_str(), nBest);
  }
}

void cWorldMapScene::DrawMapFrame(int bStageInfo) {
  DDSURFACEDATA *map = &g_Surfaces[PIC_MAP];
  if (map->bLost) {
    map->bLost = 0;
    BuildMapSurface();
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, map, 0, 0, 0);
  DrawHero();
  if (g_SystemData.m_bMapShowLives) DrawLifeBox();
  if (bStageInfo && OnStageEntry()) DrawStageInfo();
}

// ---------------------------------------------------------------- states

void cWorldMapScene::FadeIn() {
  if (!lpDTCon && g_Bpp == 8) DrawPreview();
  // After a return from a stage the hero may still be moved off it below, so the stage's name and
  // preview are held back during the fade.
  DrawMapFrame(g_SaveData.m_bMapReturn ? 0 : 1);
  if (!SceneFadeInStep()) return;
  if (OnStageEntry()) {
    const cWorldStage &entry = *m_Walk.pStage;
    if (g_SaveData.m_bMapReturn) {
      // Back from a stage that was left unfinished: the hero steps back off it.
      g_SaveData.m_bMapReturn = 0;
      if (!IsStageCleared(&entry)) {
        MENUCURSOR &c = *g_MenuCursor.m_pTop;
        c.nX = g_SaveData.m_nMapReturnX;
        c.nY = g_SaveData.m_nMapReturnY;
        // The new cell decides the entry and the view, so both are worked out after the cursor was
        // set. FollowHero composes the map only if the view moved.
        FindStageUnderHero(m_Walk);
        FollowHero();
        BuildMapSurface();
      }
    } else if (g_Game.m_nPrevScene != SCENE_MAPMENU && !IsStageCleared(&entry) && !entry.m_bPassable) {
      // A stage not yet cleared under the hero is entered at once.
      if (!LoadEntryStage(entry)) {
        RequestMainWindowClose();
        return;
      }
      // EnterStage copies the path out of g_StageData and therefore has to follow the successful
      // load.
      EnterStage(m_Walk);
      // No step led to this cell, so it becomes its own return cell.
      g_SaveData.m_nMapReturnX = g_MenuCursor.m_pTop->nX;
      g_SaveData.m_nMapReturnY = g_MenuCursor.m_pTop->nY;
      m_nSubStep = 0;
      Leave(SCENE_PLAY);
      return;
    }
  }
  m_nState = STATE_WALK;
}

void cWorldMapScene::Walk(cScene *pScene) { static_cast<cWorldMapScene *>(pScene)->OnWalk(); }
void cWorldMapScene::ConfirmStage(cScene *pScene) { static_cast<cWorldMapScene *>(pScene)->OnConfirmStage(); }

// PrepareStage may load another ranking into g_Ranking, so the preview is drawn after it.
void cWorldMapScene::Prepare() {
  PrepareStage(m_Walk);
  if (g_Game.m_bRanking) DrawPreview();
}

// The hero stands in column 9, row 7 of the screen (288 / 32 and 224 / 32), so at cell (12, 10)
// the view starts at (3, 3). An unchanged view keeps the composed picture, which saves drawing
// every chip again.
void cWorldMapScene::FollowHero() {
  const MENUCURSOR &c = *g_MenuCursor.m_pTop;
  m_Walk.nViewX = c.nX - 9;
  m_Walk.nViewY = c.nY - 7;
  if (m_Walk.nViewX == g_nLastViewX && m_Walk.nViewY == g_nLastViewY) return;
  g_nLastViewX = m_Walk.nViewX;
  g_nLastViewY = m_Walk.nViewY;
  BuildMapSurface();
}

// When both buttons are down the preview button wins. Without a ranking it forces the preview off;
// the genre button changes something only if the play mode has at least two genres.
void cWorldMapScene::PreviewButtons(uint16_t wButtons) {
  if (wButtons & BUTTON_PREVIEW) {
    if (RankingEnabled(0)) {
      PlaySystemSE(6);
      g_SaveData.m_bRankingPreview = !g_SaveData.m_bRankingPreview;
    } else {
      g_SaveData.m_bRankingPreview = 0;
    }
    DrawPreview();
  } else if (wButtons & BUTTON_GENRE) {
    const int nMode = g_Game.m_nPlayMode;
    if (RankingEnabled(0) && g_SystemData.GetRankingGenreNum(nMode) >= 2) {
      PlaySystemSE(6);
      g_SaveData.ShiftRankingGenre(nMode, 1);
    }
    DrawPreview();
  }
}

void cWorldMapScene::OpenStageBox() {
  // The hero's cell is stored before the push, because afterwards the top record belongs to the
  // box.
  g_SaveData.m_nMapX = g_MenuCursor.m_pTop->nX;
  g_SaveData.m_nMapY = g_MenuCursor.m_pTop->nY;
  g_MenuCursor.Push(0);
  m_nSubStep = 0;
  m_nState = STATE_STAGEBOX;
}

void cWorldMapScene::OnWalk() {
  cInput &in = PlayerInput();
  if (StepHero(m_Walk, in.m_wDir)) BuildMapSurface();
  PlayCursorSound(in, 3, 0);
  if (OnStageEntry()) {
    const MENUCURSOR &c = *g_MenuCursor.m_pTop;
    // m_LastCursor changes only on stage cells, so stepping off a stage and back onto it does not
    // read its ranking again.
    if (!SameCell(c, m_LastCursor)) {
      Prepare();
      m_LastCursor = c;
    }
    const cWorldStage &entry = *m_Walk.pStage;
    // A stage that is neither cleared nor passable opens its box as soon as the hero stands on it,
    // without a button.
    if (!IsStagePassed(&entry)) {
      OpenStageBox();
      return;
    }
    if (in.m_wButton & BUTTON_DECIDE) {
      // A cleared stage that may not be played again keeps its box shut.
      if (IsStageCleared(&entry) && !entry.m_bReplayable) return;
      OpenStageBox();
      return;
    }
    PreviewButtons(in.m_wButton);
  }
  if (in.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(4);
    // StartWalk takes the hero's cell from these two fields, so the walk resumes here after the
    // menu.
    g_SaveData.m_nMapX = g_MenuCursor.m_pTop->nX;
    g_SaveData.m_nMapY = g_MenuCursor.m_pTop->nY;
    m_nSubStep = 0;
    Leave(SCENE_MAPMENU);
    return;
  }
  DrawMapFrame(1);
}

void cWorldMapScene::LeaveStageBox() {
  // The box's record goes first; the code below writes to the top record and means the hero's.
  g_MenuCursor.Pop(1);
  if (!IsStagePassed(m_Walk.pStage)) {
    // He may not stand on a stage he has not passed: back to the cell he came from.
    *g_MenuCursor.m_pTop = m_Walk.prev;
    g_MenuCursor.m_pTop->nPosX = kMapHeroX;
    g_MenuCursor.m_pTop->nPosY = kMapHeroY;
    FindStageUnderHero(m_Walk);
    FollowHero();
  }
  m_nSubStep = 0;
  m_nState = STATE_WALK;
}

void cWorldMapScene::OnConfirmStage() {
  cInput &in = PlayerInput();
  // This is the record pushed by OpenStageBox, where nY is the chosen line: 0 enters, 1 does not.
  MENUCURSOR &c = *g_MenuCursor.m_pTop;
  // Done once for each opened box: the stage is loaded before the player answers, and the cursor
  // starts on "not now".
  if (m_nSubStep == 0) {
    PlaySystemSE(1);
    g_bStageLoaded = m_Walk.pStage ? LoadEntryStage(*m_Walk.pStage) : 0;
    c.nY = 1;
    m_nSubStep = 1;
  }
  g_StageBoxPos.x = GetMessageWindowX(304, MSG_STAGE_BOX, 2, 1);
  g_MenuCursor.MoveGrid(in, g_StageBoxPos.x, g_StageBoxPos.y, 0, 16, 1, 2);
  PlayCursorSound(in, 2, 0);
  if (in.m_wButton & BUTTON_DECIDE) {
    PlaySystemSE(1);
    // If the stage could not be loaded, "enter" falls through and closes the box like "not now".
    if (c.nY == 0 && g_bStageLoaded) {
      g_SaveData.m_nMapDir = m_Walk.nDir;
      EnterStage(m_Walk);
      m_nSubStep = 0;
      Leave(SCENE_PLAY);
      return;
    }
    LeaveStageBox();
    return;
  }
  if (in.m_wButton & BUTTON_CANCEL) {
    PlaySystemSE(2);
    LeaveStageBox();
    return;
  }
  PreviewButtons(in.m_wButton);
  DrawMapFrame(1);
  DrawMessageWindow(&g_BackBuffer, g_StageBoxPos.x, g_StageBoxPos.y, MSG_STAGE_BOX, 2, 1);
  DDBlt(&g_BackBuffer, c.nPosX, c.nPosY, 16, 16, &g_Surfaces[PIC_ACCESSORY], 64, 0, 1);
}

void cWorldMapScene::FadeOut() {
  DrawMapFrame(1);
  if (!SceneFadeOutStep()) return;
  DDFill(&g_BackBuffer, 16);
  // The box's record is still on the stack when a stage was entered from it; the reset clears it
  // along with the hero's, whose cell is already in g_SaveData.
  g_MenuCursor.Reset();
  g_Game.m_nPrevScene = SCENE_WORLDMAP;
  g_Game.m_nScene = g_Game.m_nNextScene;
}
