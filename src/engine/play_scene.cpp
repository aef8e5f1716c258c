#include "engine/play_scene.h"

#include <malloc.h>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_shell.h"
#include "flow/status_op.h"
#include "media/gfx/dd.h"
#include "media/input/input.h"
#include "platform/input.h"

#ifndef VK_F3
#define VK_F3 0x72
#endif

cPlayScene *g_PlayScene = nullptr;

namespace {
// What each bound's line is about, for the line at the stage's end that counts
// how often the bound held again after its line.
const char *const g_BoundNames[] = {
    "フローの変更: キャラのフローの数の制限",
    "フローの変更: 主人公のフロー処理の後に待つ変更の数の制限",
    "アニメの実行: キャラのアニメの数の制限",
    "メッセージ: 画面のメッセージの数の制限",
    "ピクチャーの表示: 画面のピクチャーの数の制限",
    "アレンジ: 主人公の次のアイテムコマンドを待つアレンジの数の制限",
    "召喚: 1 ステップに作るオブジェクトの数の制限",
    "アイテムの取得: 入れ子の深さの制限",
    "フローの操作: ステージ開始前のフローの開始の深さの制限",
    "フロー: 全キャラのフローのコマンドの大きさの制限",
    "ソード: ステージの攻撃の数の制限",
    "エフェクト: 画面のエフェクトの数の制限",
    "ループの展開: コマンドの数の制限",
    "フローの実行: 1 フレームの処理の量の制限",
    "メッセージ: 画面のメッセージの大きさの制限",
    "アイテム召喚: ステージのアイテムの大きさの制限",
    "アニメの実行: 全キャラのアニメの大きさの制限",
    "攻撃の当たり: 当たりうるキャラの候補の数の制限",
    "攻撃の当たり: 攻撃が当てたキャラの記録の数の制限",
};
static_assert(sizeof g_BoundNames / sizeof *g_BoundNames == PLAYBOUND_HITRECORDS + 1,
              "every bound has its name for the stage's end");
}  // namespace

bool FirstOverBound(int nBound) {
  if (!g_PlayScene) return true;
  const uint32_t bit = 1u << nBound;
  if (g_PlayScene->m_nBoundsSaid & bit) {
    if (nBound >= 0 && nBound < (int)(sizeof g_BoundNames / sizeof *g_BoundNames)) CountRepeated(g_BoundNames[nBound]);
    return false;
  }
  g_PlayScene->m_nBoundsSaid |= bit;
  return true;
}

void cWaitState::Set(int nKind, int bKey, int nFrames, int bQuiet) {
  m_nKind = nKind;
  m_bKey = bKey;
  m_nFrames = nFrames;
  m_nLockout = (nKind == 1 && bKey && !bQuiet) ? 10 : 0;
  m_bQuiet = bQuiet;
}

int CheckBlockAppearHook(cEdBlock &block);

namespace {
// Long flows hold blocks of a megabyte and more. The allocator hands the
// first such blocks freed back to the system and raises its threshold only
// then, so that flows built again in their place fault every page in anew,
// work that the frame's guard prices only for memory past what the flows
// held before. From the first play on it keeps them as it would after that
// first time (its own largest thresholds), and freed flows are reused.
void KeepLargeBlocks() {
  static const bool bDone = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)bDone;
}
}  // namespace

cPlayScene::cPlayScene() {
  KeepLargeBlocks();
  // The data layer asks the play scene whether a block's appear conditions hold.
  g_pfnCheckBlockAppear = CheckBlockAppearHook;
  m_ScrollX.m_dPos = m_ScrollY.m_dPos = 0;
  m_ScrollX.m_bAtEdge = m_ScrollY.m_bAtEdge = 0;
  m_ScrEffect = cScrEffectRun();
  m_Wait.m_bQuiet = 0;
  m_pCurFlow = nullptr;
  m_bItemMsgShown = 0;
  m_bClosing = 0;
  g_PlayShell.pfnSave()->nStageBgm = 0;
  m_nState = -1;
}

cPlayScene::~cPlayScene() {
  g_PlayDraw.pfnReleaseSurfaces();
  m_lstMessage.clear();
  m_lstEffect.clear();
  m_lstPicture.clear();
  ClearPictures();
  ClearMessageSurfaces();
  // Fixed order: attacks first (they point at charas), then charas, items, heroes, grid.
  for (cList<cAttackObj *> &g : m_vecGroupAttack) g.clear();
  m_lstAttack.clear();
  for (cList<cCharaBase *> &g : m_vecGroupList) g.clear();
  ++m_nGroupChanges;
  m_NearIndex.Reset(&m_vecGroupList);
  g_CharaList.clear();
  m_lstLeftCharas.clear();
  m_vecResumeAt.clear();
  m_DeathWatch.Clear();
  BlockCharasChanged();
  m_CharaIds.bValid = 0;
  g_ItemList.clear();
  g_HeroList.clear();
  g_BlockGrid.clear();
  g_BlockHits.clear();
  if (g_PlayScene == this) g_PlayScene = nullptr;
  // The stage is over: what its repeated lines left out is said now.
  EndRepeatStretch();
}

// ---- scene protocol ----

void cPlayScene::Main() {
  if (m_nState == -1) {
    Init();
    m_nState = 0;
  }
  switch (m_nState) {
    case 0: FadeIn(); break;
    case 1: StateStart(); break;
    case 2: StatePlay(); break;
    case 3: StatePause(); break;
    case 4: StateResult(); break;
    case 5: StateRetry(); break;
    case 6: StateWaitKey(); break;
    case 7: FadeOut(); break;
    default: break;
  }
}

void cPlayScene::Init() {
  m_vecRankPlace.assign(5, 0);
  m_vecRankValue.assign(5, 0);
  m_bInert = 0;
  if (g_PlayShell.pfnPrevScene() != 4) {
    if (!g_PlayDraw.pfnCreateSurfaces(1)) {
      m_bInert = 1;
      RequestMainWindowClose();
      return;
    }
    ResetAttempt();
    TakeLife();
    SetStage(0, 1);
  } else {
    if (!g_PlayDraw.pfnCreateSurfaces(0)) {
      m_bInert = 1;
      RequestMainWindowClose();
      return;
    }
    SetStage(1, 1);
  }
  g_PlayShell.pfnResetMenuCursor();
  m_nSubStep = 0;
}

void cPlayScene::ResetAttempt() {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  bool replay = g_PlayShell.pfnTitleChoice() == TITLECHOICE_REPLAY;
  // A stage entered from the world map may hand the stage a common variable
  // (which part of the stage to play); a replay starts from the values it was
  // recorded with.
  if (!replay && save->nEntryFlag != 0) g_CommonVars.At(save->nEntryVar) = save->nEntryValue;
  save->nLives = save->nStoredLives;
  save->nStageScore = save->nScore = 0;
  for (int &t : save->nTally) t = 0;
  save->bStartCarry = 0;
  m_ScrollX.m_dPos = m_ScrollY.m_dPos = 0;
  m_nSubStep = m_nSignFrame = m_nSignFrame2 = m_bSwallowButtons = m_nTime = m_bRankDone = 0;
  for (cMessage &m : m_lstMessage) m.ReleaseSurface();
  m_lstMessage.clear();
  if (!replay) g_PlayShell.pfnClearReplays();
  if (g_PlayShell.pfnCmdLineStage()) save->nPartNo = 1;
  if (g_PlayShell.pfnRankingOn()) g_PlayShell.pfnLoadRanking();
}

int cPlayScene::TakeLife() {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  if (g_PlayShell.pfnCmdLineStage()) return 1;
  if (save->nLives == 999999) return 1;
  if (save->nLives >= 1) {
    --save->nLives;
    return 1;
  }
  return 0;
}

// One step of the screen's fade from black toward the palette (or back), at
// the dispatcher's fade speed; true on the step that completes it.
static bool FadeStep(bool bIn) {
  const double speed = g_PlayShell.pfnFadeSpeed();
  return bIn ? DDFadeIn(g_ScreenPalette, 0, 255, 0, 0, 0, speed, g_Palette, 0)
             : DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, speed, g_Palette, 0);
}

void cPlayScene::FadeIn() {
  Draw(0, 1, 0, 1);
  if (FadeStep(true)) m_nState = 1;
}

void cPlayScene::FadeOut() {
  if (!FadeStep(false)) return;
  DDFill(&g_BackBuffer, 16);
  if (g_PlayShell.pfnTitleChoice() == TITLECHOICE_FREE && g_PlayShell.pfnSave()->bCourse == 0) {
    if (!g_PlayShell.pfnRestartStageFile(g_StageData.m_strPath.c_str())) RequestMainWindowClose();
  }
  g_PlayShell.pfnSetFrameRate(60);
  g_PlayShell.pfnSwitchScene();
  m_nState = -1;
}

// ---- states ----

void cPlayScene::StateStart() {
  Draw(0, 1, 0, 1);
  if (m_bInert) return;
  bool skip = g_PlayShell.pfnFromEditor() && g_PlayShell.pfnCmdLineStage();
  if (!skip) {
    if (g_PlayShell.pfnTitleChoice() == TITLECHOICE_REPLAY) {
      if (++m_nSignFrame < 80) {
        g_PlayDraw.pfnSign(2, m_nSignFrame);
        return;
      }
    } else if (g_StageData.m_bFirstSign) {
      if (m_nSignFrame < 80 && ++m_nSignFrame < 80) {
        g_PlayDraw.pfnSign(0, m_nSignFrame);
        return;
      }
      if (g_StageData.m_bSecondSign && ++m_nSignFrame2 < 80) {
        g_PlayDraw.pfnSign(1, m_nSignFrame2);
        return;
      }
    }
  }
  if (!g_HeroList.empty()) {
    cHero &h = g_HeroList.At(0);
    h.m_Anime.Set(h.m_bFly ? 2 : 0, true);
  }
  m_nSignFrame = 0;
  m_nState = 2;
}

int cPlayScene::CheckPauseKey() {
  if (GetAsyncKeyState(VK_SPACE) < 0) {
    PlaySystemSE(4);
    m_nSavedState = m_nState;
    m_nSavedSubStep = m_nSubStep;
    return 1;
  }
  return 0;
}

static cInput *Player1() { return g_Inputs.empty() ? nullptr : &g_Inputs.At(0); }

// The pause menu's entries: quit, continue, retry, back to the map.
void PauseEntries(bool enabled[4]) {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  for (int i = 0; i < 4; ++i) enabled[i] = true;
  switch (g_PlayShell.pfnPlayMode()) {
    case PLAYMODE_STORY:
      enabled[2] = g_SystemData.m_bPauseRetryStory && save->bStageCleared;
      enabled[3] = g_SystemData.m_bPauseMapStory && save->bStageCleared;
      break;
    case PLAYMODE_CHALLENGE:
      enabled[2] = g_SystemData.m_bPauseRetryChallenge && save->bChallengeCleared;
      enabled[3] = false;
      break;
    default: enabled[3] = false; break;
  }
}

// Moves the cursor over n rows by the up and down keys (with the input's repeat).
static void MoveCursor(int &cursor, int n, cInput *in) {
  if (!in || n <= 0) return;
  if (in->m_wDir & 4) cursor = (cursor + n - 1) % n;
  if (in->m_wDir & 8) cursor = (cursor + 1) % n;
}

void cPlayScene::StatePause() {
  if (g_PlayShell.pfnCheckReplaySaveKey()) return;
  bool enabled[4];
  PauseEntries(enabled);
  int ids[4], n = 0;
  for (int i = 0; i < 4; ++i)
    if (enabled[i]) ids[n++] = i;
  if (m_nSubStep == 0) {
    m_nCursor = n > 1 ? 1 : 0;
    m_nSubStep = 1;
  } else if (m_nSubStep != 1) {
    return;
  }
  cInput *in = Player1();
  if (in) {
    in->TriggerButtons(0);
    in->ApplyRepeat();
  }
  MoveCursor(m_nCursor, n, in);
  if (in) g_PlayShell.pfnCursorSound(*in, 2, 0);
  PLAYSAVE *save = g_PlayShell.pfnSave();
  if (in && (in->m_wButton & 1) && n > 0) {
    int entry = ids[m_nCursor < n ? m_nCursor : 0];
    PlaySystemSE(1);
    switch (entry) {
      case 0:
        m_nState = 7;
        if (g_PlayShell.pfnCmdLineStage()) {
          RequestMainWindowClose();
          return;
        }
        g_PlayShell.pfnSetNextScene(0);
        m_nSubStep = 0;
        return;
      case 1:
        m_bSwallowButtons = 1;
        m_nState = m_nSavedState;
        m_nSubStep = m_nSavedSubStep;
        return;
      case 2:
        m_bSwallowButtons = 1;
        g_PlayShell.pfnRestoreStatus(1);
        SetStage(1, 0);
        m_nState = 1;
        m_nSubStep = 0;
        return;
      case 3:
        m_bSwallowButtons = 1;
        g_PlayShell.pfnRestoreStatus(0);
        save->bMapReturn = 1;
        g_PlayShell.pfnSetNextScene(1);
        m_nSubStep = 0;
        m_nState = 7;
        return;
    }
  }
  if (in && (in->m_wButton & 2)) {
    PlaySystemSE(2);
    m_bSwallowButtons = 1;
    m_nState = m_nSavedState;
    m_nSubStep = m_nSavedSubStep;
    return;
  }
  Draw(0, 1, 0, 1);
  g_PlayDraw.pfnSign(3, m_nCursor);
}

// A key of the keyboard is down now.
static bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

void cPlayScene::StateResult() {
  const bool noResult = g_StageData.m_bNoResult != 0;
  const int nOption = g_PlayShell.pfnRankEntryMode();
  const bool manual = nOption == 0 || nOption == 1;
  if (!noResult) {
    if (CheckPauseKey()) {
      m_nSubStep = 0;
      m_nState = 3;
      return;
    }
    g_PlayShell.pfnCheckReplaySaveKey();
    if (manual && KeyDown(VK_F3)) EnterRanking();
  }
  if (m_nSubStep == 0) {
    m_nSignFrame = 0;
    m_nSubStep = 1;
  } else if (m_nSubStep != 1) {
    return;
  }
  cInput *in = Player1();
  if (in) {
    in->TriggerButtons(0);
    in->ApplyRepeat();
  }
  const bool decide = in && (in->m_wButton & 1);
  if ((noResult && m_nSignFrame >= 200) || (!noResult && decide && m_nSignFrame >= 200)) {
    if (!noResult) {
      // The ranking step plays its own sound.
      if (m_bRankIn && !manual)
        EnterRanking();
      else
        PlaySystemSE(1);
    }
    g_PlayShell.pfnSetNextScene(DecideNextScene());
    m_nSignFrame = 0;
    m_nSubStep = 0;
    m_nState = 7;
    return;
  }
  bool anyPlace = false;
  for (int i = 0; i < (int)m_vecRankPlace.size(); ++i) anyPlace = anyPlace || m_vecRankPlace.At(i) != -1;
  if (noResult || m_bRankDone || !anyPlace || !manual) {
    Draw(0, 1, 0, 1);
  } else {
    Draw(0, 1, 0, 0);
    DrawSystemHint(28);
  }
  if (g_StageData.m_bClearSign) {
    m_nSignFrame += 4;
    g_PlayDraw.pfnSign(4, m_nSignFrame);
  } else {
    m_nSignFrame = 200;
  }
  if (m_nSignFrame >= 200 && g_PlayShell.pfnRankingOn() && !noResult && m_vecRankPlace.size() >= 5)
    g_PlayShell.pfnDrawResultPanel(336, 224, m_vecRankPlace.data());
}

void cPlayScene::StateRetry() {
  if (g_PlayShell.pfnCheckReplaySaveKey()) return;
  if (m_nSubStep == 0) {
    m_nCursor = 0;
    m_nSubStep = 1;
  } else if (m_nSubStep != 1) {
    return;
  }
  cInput *in = Player1();
  if (in) {
    in->TriggerButtons(0);
    in->ApplyRepeat();
  }
  MoveCursor(m_nCursor, 2, in);
  if (in) g_PlayShell.pfnCursorSound(*in, 2, 0);
  if (in && (in->m_wButton & 1)) {
    PlaySystemSE(1);
    if (m_nCursor == 0) {
      SetStage(1, 0);
      m_nState = 1;
    } else {
      g_PlayShell.pfnSave()->bMapReturn = 1;
      g_PlayShell.pfnSetNextScene(1);
      m_nSubStep = 0;
      m_nState = 7;
    }
    return;
  }
  Draw(0, 1, 0, 1);
  g_PlayDraw.pfnSign(5, m_nCursor);
}

void cPlayScene::StateWaitKey() {
  if (CheckPauseKey()) {
    m_nSubStep = 0;
    m_nState = 3;
    return;
  }
  if (g_PlayShell.pfnCheckReplaySaveKey()) return;
  cInput *in = Player1();
  if (in && (in->m_wButton & 1)) {
    PlaySystemSE(1);
    m_nState = 7;
    m_nSubStep = 0;
    g_PlayShell.pfnSetNextScene(0);
    return;
  }
  Draw(0, 1, 0, 1);
  if (g_StageData.m_bGameOverSign) g_PlayDraw.pfnSign(6, 0);
}

// ---- drawing ----

void cPlayScene::DrawHero(int bFrozen) {
  if (g_HeroList.empty()) return;
  cHero &hero = g_HeroList.At(0);
  hero.UpdateDrawRect();
  if (!hero.m_bDead) {
    g_PlayDraw.pfnHero(hero, bFrozen);
    return;
  }
  // A frozen frame draws the death display on but never ends it.
  if (bFrozen) {
    g_PlayDraw.pfnDying(hero, bFrozen);
    return;
  }
  if (g_PlayDraw.pfnDying(hero, bFrozen)) m_bHeroDeathEnded = 1;
}

int cPlayScene::DrawChara(cChara &c, int bFrozen) {
  if (c.m_bDead) {
    c.UpdateDrawRect();
    return g_PlayDraw.pfnDying(c, bFrozen) ? 1 : 0;
  }
  if (c.m_bActive) {
    c.UpdateDrawRect();
    if (c.m_EdChara.m_byTransparent) {
      c.GetAnimeCell(0);
      g_PlayDraw.pfnChara(c, bFrozen, 1);
    } else {
      g_PlayDraw.pfnChara(c, bFrozen, 0);
    }
  } else if (c.m_bAwake) {
    c.UpdateDrawRect();
    c.GetAnimeCell(0);
    g_PlayDraw.pfnChara(c, bFrozen, 1);
  }
  return 0;
}

// The end of the hero's death display: another try, the retry menu, or the end.
void cPlayScene::FinishHeroDeath() {
  m_bHeroDeathEnded = 0;
  PLAYSAVE *save = g_PlayShell.pfnSave();
  if (g_PlayShell.pfnTitleChoice() == TITLECHOICE_REPLAY) {
    g_PlayShell.pfnRestoreStatus(1);
    SetStage(1, 1);
    m_nState = 1;
    return;
  }
  if (!TakeLife()) {
    m_nState = 6;
    return;
  }
  (void)save;
  if (g_StageData.m_bCarryIn) g_PlayShell.pfnClearCharaState(0);
  g_PlayShell.pfnRestoreStatus(0);
  if (g_PlayShell.pfnPlayMode() == PLAYMODE_STORY && g_SystemData.m_bStoryRetryMenu) {
    m_nSubStep = 0;
    m_nState = 5;
  } else {
    SetStage(1, 0);
    m_nState = 1;
  }
}

void cPlayScene::Draw(int bPlaying, int bFrozen, int bTimeWarn, int bHint) {
  // A scene whose set-up failed has nothing to draw.
  if (m_bInert || g_HeroList.empty()) return;
  g_PlayDraw.pfnBackLayers(0, bFrozen);
  if (!bPlaying && m_nState == 3 && g_SystemData.m_bPauseHideStage) {
    g_PlayDraw.pfnBackLayers(1, bFrozen);
    g_PlayDraw.pfnScreenColor(bFrozen);
    return;
  }
  g_PlayDraw.pfnPictures(0, bFrozen);
  g_PlayDraw.pfnBlocks(0);
  int layers = g_StageData.m_bZLayers ? 8 : 1;
  // The charas and attacks of each layer, in their lists' order, taken in one
  // pass: each layer then draws its own instead of looking at a crowd eight times.
  if (layers > 1) {
    for (int i = 0; i < 8; ++i) m_DrawCharas[i].clear(), m_DrawAttacks[i].clear();
    for (auto it = g_CharaList.begin(); it != g_CharaList.end(); ++it)
      if (it->m_EdChara.m_byZ < 8) m_DrawCharas[it->m_EdChara.m_byZ].push_back(it);
    for (cAttackObj &a : m_lstAttack)
      if (a.m_EdShot.m_byZ < 8) m_DrawAttacks[a.m_EdShot.m_byZ].push_back(&a);
  }
  for (int i = 0; i < layers; ++i) {
    bool all = layers == 1;
    if (all || g_HeroList.At(0).m_EdChara.m_byZ == i) DrawHero(bFrozen);
    // Items in one batch sorted by texture, the mark sheet's icons after the items' own cells.
    DDBeginSprite(1);
    DDSpriteTextureKey(&g_Surfaces[43]);
    for (cItemObj &item : g_ItemList) {
      if ((all || item.m_EdItem.m_byZ == i) && item.m_bActive && !item.m_bCarried) {
        item.UpdateDrawRect();
        g_PlayDraw.pfnItem(item, bFrozen);
      }
    }
    DDEndSprite();
    // A frozen frame never erases: the chara waits for the next unfrozen drawing.
    if (all) {
      for (auto it = g_CharaList.begin(); it != g_CharaList.end();)
        it = DrawChara(*it, bFrozen) && !bFrozen ? EraseChara(it) : std::next(it);
    } else {
      for (cList<cChara>::iterator it : m_DrawCharas[i])
        if (DrawChara(*it, bFrozen) && !bFrozen) EraseChara(it);
    }
    auto drawAttack = [&](cAttackObj &a) {
      if (!a.IsOnScreen()) return;
      a.UpdateDrawRect();
      g_PlayDraw.pfnAttack(a, bFrozen);
    };
    DDBeginSprite(0);
    if (all) {
      for (cAttackObj &a : m_lstAttack) drawAttack(a);
    } else {
      for (cAttackObj *a : m_DrawAttacks[i]) drawAttack(*a);
    }
    DDEndSprite();
  }
  g_PlayDraw.pfnBlocks(1);
  g_PlayDraw.pfnBackLayers(1, bFrozen);
  g_PlayDraw.pfnOverlays(bFrozen, bTimeWarn, bHint);
  g_PlayDraw.pfnScreenColor(bFrozen);
  if (m_bHeroDeathEnded && !bFrozen) FinishHeroDeath();
}
