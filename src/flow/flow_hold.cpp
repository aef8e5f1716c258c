// The display commands that may hold the game: ゲームウエイト, メッセージ,
// エフェクトの実行 and ピクチャーの表示. Each fills the play scene's wait
// state, and the display side's hold runs the nested frame loop until the
// held display ends.
#include <cmath>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "data/database.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_cmds.h"
#include "flow/flow_display.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"

namespace {

// How far from the play grid's origin a display may be placed, in dots.
constexpr int kFarOff = 1 << 28;

void *NoHandle(int) { return nullptr; }
int NotSameSize(void *, const std::string &, int) { return 0; }
// Without a display there is still an identity to hand back and remove.
char g_NoDisplay;
void *ShowNothing(const MESSAGESPEC &, void *, int) { return &g_NoDisplay; }
void *ShowNoWait(int) { return &g_NoDisplay; }
void RemoveNothing(void *) {}
void NoEffects() {}
void AddNoEffect(int, int, int, int, int, int) {}
void *LoadNoPicture(int, int, int &w, int &h) {
  w = h = 0;
  return &g_NoDisplay;
}
void *ReuseNoPicture(void *, int, int, int &w, int &h) {
  w = h = 0;
  return nullptr;
}
void PlaceNoPicture(void *, const cEdFlowCmd &, int, int, int, int, int, void *) {}
void NoCharaEffect(cCharaBase &, int, int, int) {}
int NoScrEffect(int, int, int) { return 0; }
void NoScreenColor(const cEdFlowCmd &) {}
void HoldNoFrame(int) {}

const FLOWDISPLAY kDefaultDisplay = {
    NoHandle,      NotSameSize,    ShowNothing,   ShowNoWait,     RemoveNothing,  NoEffects,  AddNoEffect,
    NoEffects,     NoHandle,       LoadNoPicture, ReuseNoPicture, PlaceNoPicture, RemoveNothing,
    NoCharaEffect, NoScrEffect,    NoEffects,     NoScreenColor,  HoldNoFrame,    ShowNoWait,
};

int P(const cEdFlowCmd &cmd, int i) { return CmdParam(cmd, i); }
// A stored time in tenths of a second as displayed frames, held to the int range.
int TenthsToFrames(int32_t nTenths) { return ClampInt64((int64_t)nTenths * 6, INT_MIN, INT_MAX); }

bool Closing() { return !g_PlayScene || g_PlayScene->m_bClosing; }

void Hold(int nKind, int bKey, int nFrames, int bQuiet, int bPostApp) {
  g_PlayScene->m_Wait.Set(nKind, bKey, nFrames, bQuiet);
  g_FlowDisplay.pfnHold(bPostApp);
}

int RoundHalfAway(double d) { return d >= 0 ? (int)(d + 0.5) : (int)(d - 0.5); }

// A size in dots at a scale in percent. Scales far past the editor's (a damaged
// file's) give a display no larger than the reach of its position.
int ScaledSize(int nScale, int nSize) {
  const double d = (double)nScale * nSize * 0.01;
  return RoundHalfAway(d > kFarOff ? kFarOff : d < -kFarOff ? -kFarOff : d);
}

enum { DURATION_KEY = 0, DURATION_STAGE = 1, DURATION_TIME = 2 };

}  // namespace

FLOWDISPLAY g_FlowDisplay = kDefaultDisplay;
void ResetFlowDisplay() { g_FlowDisplay = kDefaultDisplay; }

void CalcEffectPos(int &x, int &y, int w, int h, cCharaBase *pChara, int nMode, int bx, int by, int dx, int dy) {
  const int64_t sx = g_PlayScene ? (int64_t)g_PlayScene->m_ScrollX.m_dPos : 0;
  const int64_t sy = g_PlayScene ? (int64_t)g_PlayScene->m_ScrollY.m_dPos : 0;
  cCharaBase *pOn = nMode == 2 ? (g_HeroList.empty() ? nullptr : &g_HeroList.At(0)) : pChara;
  int64_t X, Y;
  switch (nMode) {
  case 0:
    X = sx + 320 - (w >> 1) + (int64_t)dx;
    Y = sy + 240 - (h >> 1) + (int64_t)dy;
    break;
  case 1:
  case 2:
    X = (int64_t)(pOn ? pOn->CenterX() : 0) + sx - (w >> 1) + dx;
    Y = (int64_t)(pOn ? pOn->CenterY() : 0) + sy - (h >> 1) + dy;
    break;
  case 3:
    X = sx + (int64_t)bx * 32 + dx;
    Y = sy + (int64_t)by * 32 + dy;
    break;
  default:
    // Stage coordinates start ten blocks into the play grid.
    X = ((int64_t)bx + 10) * 32 + dx;
    Y = ((int64_t)by + 10) * 32 + dy;
    break;
  }
  // Block numbers far past any stage (a damaged file's) put the display far
  // off the screen, not round to the other side.
  x = (int)ClampInt64(X, -kFarOff, kFarOff);
  y = (int)ClampInt64(Y, -kFarOff, kFarOff);
}

int CmdGameWait(cCharaBase *, cEdFlowCmd *pCmd) {
  if (!g_PlayScene) return 0;
  const int n = TenthsToFrames(P(*pCmd, 0));
  void *pMsg = g_FlowDisplay.pfnShowWaitMessage(n);
  Hold(0, 0, n, 0, 0);
  g_FlowDisplay.pfnRemoveMessage(pMsg);
  return 0;
}

int CmdMessage(cCharaBase *pChara, cEdFlowCmd *pCmd, int bQuiet) {
  if (Closing()) return 0;
  const cEdFlowCmd &cmd = *pCmd;
  const bool bClose = P(cmd, 15) != 0;
  void *pOld = nullptr;
  int bSameSize = 0;
  if (P(cmd, 12)) {
    pOld = g_FlowDisplay.pfnFindMessage(P(cmd, 13));
    if (bClose) {
      if (pOld) g_FlowDisplay.pfnRemoveMessage(pOld);
      return 0;
    }
    if (pOld) bSameSize = g_FlowDisplay.pfnMessageSameSize(pOld, cmd.m_strText, P(cmd, 9));
  } else if (bClose) {
    return 0;
  }
  if (!pOld && g_PlayScene && g_PlayScene->m_lstMessage.size() >= kMaxMessages) {
    if (FirstOverBound(PLAYBOUND_MESSAGES))
      Report("メッセージ: 画面のメッセージが %zu を超えるので、それより後のメッセージは表示しません", kMaxMessages);
    return 0;
  }
  const int nMode = P(cmd, 0);
  cCharaBase *pFollow = pChara;
  if (nMode >= 4 && nMode <= 6 && !g_HeroList.empty()) pFollow = &g_HeroList.At(0);
  const MESSAGESPEC spec = {pCmd, &cmd.m_strText, pFollow, P(cmd, 17) ? 1 : TenthsToFrames(P(cmd, 7)), bQuiet};
  void *pMsg = g_FlowDisplay.pfnShowMessage(spec, pOld, bSameSize);
  if (!P(cmd, 8)) return 0;
  const int nDuration = P(cmd, 6);
  // A display meant to stay until the stage ends has nothing to wait for.
  if (nDuration == DURATION_STAGE) return 0;
  if (nDuration == DURATION_KEY) {
    g_PlayScene->m_Wait.Set(1, 1, 0, bQuiet);
    if (!bQuiet) PlaySystemSE(11);
    g_FlowDisplay.pfnHold(1);
  } else {
    Hold(1, 0, spec.nFrames, bQuiet, 1);
  }
  g_FlowDisplay.pfnRemoveMessage(pMsg);
  return 0;
}

int CmdRunEffect(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (Closing()) return 0;
  const cEdFlowCmd &cmd = *pCmd;
  const int n = P(cmd, 0);
  if (n == 0) {
    g_FlowDisplay.pfnClearEffects();
    return 0;
  }
  if (g_Database.m_Effect.empty() || !RoomForEffect()) return 0;
  const cDbEffect &e = g_Database.m_Effect.At(n);
  const int s = P(cmd, 6);
  const int w = ScaledSize(s, e.m_nWidth), h = ScaledSize(s, e.m_nHeight);
  int x, y;
  CalcEffectPos(x, y, w, h, pChara, P(cmd, 1), P(cmd, 2), P(cmd, 3), P(cmd, 4), P(cmd, 5));
  g_FlowDisplay.pfnAddEffect(n, x, y, w, h, P(cmd, 7));
  if (!P(cmd, 7)) return 0;
  int64_t nFrames = 0;
  for (const cDbEffectFrame &f : e.m_Frame) nFrames += (int64_t)f.m_nTime * 6;
  Hold(2, 0, nFrames > INT32_MAX ? INT32_MAX : (int)nFrames, 0, 0);
  return 0;
}

int CmdShowPicture(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (Closing()) return 0;
  const cEdFlowCmd &cmd = *pCmd;
  const int n = P(cmd, 0);
  void *pOld = nullptr;
  if (!P(cmd, 12)) {
    if (n == 0) {
      g_FlowDisplay.pfnRemoveAllPictures();
      return 0;
    }
  } else {
    pOld = g_FlowDisplay.pfnFindPicture(P(cmd, 13));
    if (n == 0) {
      if (pOld) g_FlowDisplay.pfnRemovePicture(pOld);
      return 0;
    }
  }
  if (!pOld && g_PlayScene && g_PlayScene->m_lstPicture.size() >= kMaxPictures) {
    if (FirstOverBound(PLAYBOUND_PICTURES))
      Report("ピクチャーの表示: 画面のピクチャーが %zu を超えるので、それより後のピクチャーは表示しません", kMaxPictures);
    return 0;
  }
  const int nScale = P(cmd, 7);
  int bw = 0, bh = 0;
  // Shown again by its ID with the same bitmap, a picture keeps the one it has:
  // a flow may do so every frame.
  void *pPic = pOld ? g_FlowDisplay.pfnReusePicture(pOld, n, nScale, bw, bh) : nullptr;
  // A bitmap is loaded only while the frame has work left: past the guard a flow's
  // load waits for the next frame (its command runs again there), and an item's
  // list goes on without it.
  if (!pPic && !FrameWorkLeft()) return 1;
  if (!pPic) pPic = g_FlowDisplay.pfnLoadPicture(n, nScale, bw, bh);
  if (!pPic) {
    // The command ends here: there is no picture to show or to hold for. Saying
    // so is part of the failed load, whose price pays for it: the loads' pass.
    const cWorkPass pass(WORKPASS_PICTURELOAD);
    const char *file = g_Database.m_Picture.empty() ? "" : g_Database.m_Picture.At(n).m_strFile.c_str();
    // A loop may ask for it thousands of times a frame: the box once a stage, a few lines.
    static const char kKind[] = "ピクチャーの表示: 読み込み失敗";
    if (PassRepeated(kKind, 1)) ErrBoxF("%s 読み込み失敗！", file);
    ReportRepeated("ピクチャーの表示: 読み込み失敗の行", "%s 読み込み失敗！", file);
    RequestMainWindowClose();
    return 0;
  }
  const int w = PercentOf(bw, nScale), h = PercentOf(bh, nScale);
  int x, y;
  CalcEffectPos(x, y, w, h, pChara, P(cmd, 1), P(cmd, 2), P(cmd, 3), P(cmd, 4), P(cmd, 5));
  const int nFrames = P(cmd, 14) ? 1 : TenthsToFrames(P(cmd, 9));
  g_FlowDisplay.pfnPlacePicture(pPic, cmd, x, y, w, h, nFrames, pOld);
  if (!P(cmd, 10)) return 0;
  const int nDuration = P(cmd, 8);
  if (nDuration == DURATION_STAGE) return 0;
  Hold(3, nDuration == DURATION_KEY, nDuration == DURATION_KEY ? 0 : nFrames, 0, 0);
  g_FlowDisplay.pfnRemovePicture(pPic);
  return 0;
}
