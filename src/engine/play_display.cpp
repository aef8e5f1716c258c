// The play scene's display lists as the drawing passes, stage set-up and the
// display commands of the flows reach them. Handles given to the flows are
// the addresses of the list elements; removal looks the handle up in its
// list, so an item that has already ended is never touched again.
#include "engine/play_display.h"

#include <cstring>
#include <iterator>

#include "core/report.h"
#include "core/system_info.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/stage_bitmaps.h"
#include "engine/work_pass.h"
#include "flow/flow_cmds.h"
#include "flow/flow_display.h"
#include "flow/ed_flow.h"
#include "flow/flow_run.h"

namespace {

// Position of an element in its list by identity; -1 when it is not there.
template <class T>
int IndexOf(cList<T> &list, const void *p) {
  int i = 0;
  for (T &e : list) {
    if (&e == p) return i;
    ++i;
  }
  return -1;
}

// The first element that pred accepts, paid for as the walk to it at nUnit units an
// element examined (the whole list when none is); null when none is.
template <class T, class Pred>
T *FindPaid(cList<T> &list, int64_t nUnit, Pred pred) {
  int64_t n = 0;
  T *found = nullptr;
  for (T &e : list) {
    ++n;
    if (pred(e)) {
      found = &e;
      break;
    }
  }
  SpendFrameWork(n * nUnit);
  return found;
}

template <class T>
typename cList<T>::iterator IterAt(cList<T> &list, int i) {
  auto it = list.begin();
  std::advance(it, i);
  return it;
}

// The position of a picture in the play scene's list, paid for as the walk to it:
// -1 when it is not there (the whole list walked).
int PictureAt(const void *pPicture) {
  cList<cPictureObj> &list = g_PlayScene->m_lstPicture;
  const int i = IndexOf(list, pPicture);
  SpendFrameWork((i < 0 ? (int64_t)list.size() : (int64_t)i + 1) * kPictureListWork);
  return i;
}

// Takes picture i out of the three lists, its surface released; each list is walked to it.
void ErasePicture(int i) {
  if (i < 0 || i >= (int)g_PlayScene->m_lstPicture.size()) return;
  SpendFrameWork(3 * (int64_t)i * kPictureListWork);
  if (i < (int)g_PictureSurfaces.size()) {
    auto sd = IterAt(g_PictureSurfaces, i);
    DDReleaseSurface(&*sd);
    g_PictureSurfaces.erase(sd);
  }
  g_PictureSurfaceDefs.Erase(i);
  g_PlayScene->m_lstPicture.Erase(i);
}

// Moves the last element of a list to position i.
template <class T>
void MoveLastTo(cList<T> &list, int i) {
  if (list.empty()) return;
  list.splice(IterAt(list, i), list, std::prev(list.end()));
}

int VideoMemoryLow() {
  int nFree = 0, nTotal = 0;
  GetVideoMemory(&nFree, &nTotal);
  return nTotal > 0 && nFree * 100 / nTotal < 20;
}

// ---- the flows' display seam ----

// The position of a message in the play scene's list, paid for as the walk to it:
// -1 when it is not there (the whole list walked).
int MessageAt(const void *pMsg) {
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  const int i = IndexOf(list, pMsg);
  SpendFrameWork((i < 0 ? (int64_t)list.size() : (int64_t)i + 1) * kMsgListWork);
  return i;
}

void *FindMessage(int nId) {
  if (!g_PlayScene) return nullptr;
  return FindPaid(g_PlayScene->m_lstMessage, kMsgListWork,
                  [nId](const cMessage &m) { return m.m_bHasId && m.m_nMsgId == nId; });
}

int MessageSameSize(void *pMsg, const std::string &text, int bExpandCodes) {
  const cWorkPass pass(WORKPASS_MSGSETUP);
  const int i = g_PlayScene ? MessageAt(pMsg) : -1;
  if (i < 0) return 0;
  // The look-up of the element, then the walks of the text as a message's set-up makes them.
  const cMessage &m = *IterAt(g_PlayScene->m_lstMessage, i);
  std::string shown = text;
  int64_t nBytes = bExpandCodes ? (int64_t)shown.size() : 0;
  if (bExpandCodes) ExpandMsgCodes(shown);
  nBytes += (int64_t)shown.size();
  SpendFrameWork(((int64_t)i + 1) * kMsgListWork + nBytes * kMsgByteWork);
  int w = 0, h = 0;
  GetMsgTextSize(&w, &h, shown);
  return w == m.m_nWidth && h == m.m_nHeight ? 1 : 0;
}

void *ShowMessage(const MESSAGESPEC &spec, void *pReplace, int bSameSize) {
  if (!g_PlayScene) return nullptr;
  const cWorkPass pass(WORKPASS_MSGSETUP);
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  const cEdFlowCmd &cmd = *spec.pCmd;
  auto p = [&](int i) { return (int)CmdParam(cmd, i); };
  const int nMode = p(0);
  const int nObjId = nMode >= 1 && nMode <= 6 && spec.pFollow ? spec.pFollow->m_nId : 0;
  auto init = [&](cMessage &m, int bNoSurface) {
    SpendWholeWork(m.Init(1, spec.pText, 0, 0, 0, nMode, p(1), p(2), p(3), p(4), p(5), p(10), p(6), spec.nFrames, p(8),
                          nObjId, spec.bQuiet, p(9), p(11), p(16), p(14), p(12), p(13), bNoSurface));
  };
  const int i = pReplace ? MessageAt(pReplace) : -1;
  if (i >= 0 && bSameSize) {
    SpendFrameWork(((int64_t)i + 1) * kMsgListWork);
    cMessage &m = *IterAt(list, i);
    init(m, 1);
    return &m;
  }
  if (i >= 0) {
    auto it = IterAt(list, i);
    SpendFrameWork(((int64_t)i + 1) * kMsgListWork + it->ReleaseSurface() * kMsgListWork);
    list.erase(it);
  }
  list.emplace_back();
  init(list.back(), 0);
  if (i < 0) return &list.back();
  // The new message takes the old one's place: two more walks to it.
  SpendFrameWork(2 * ((int64_t)i + 1) * kMsgListWork);
  MoveLastTo(list, i);
  return &*IterAt(list, i);
}

void *ShowWaitMessage(int nFrames) {
  if (!g_PlayScene) return nullptr;
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  list.emplace_back();
  list.back().Init(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, nFrames, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return &list.back();
}

// The extra-life icon of the stage-end tally, rising over player 1.
void *ShowLifeIcon(int nFrames) {
  if (!g_PlayScene || g_HeroList.empty()) return nullptr;
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  list.emplace_back();
  list.back().Init(3, nullptr, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 2, nFrames, 1, g_HeroList.At(0).m_nId, 0, 0, 0, 0, 0, 0, 0,
                   0);
  return &list.back();
}

void RemoveMessage(void *pMsg) {
  if (!g_PlayScene) return;
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  const int i = MessageAt(pMsg);
  if (i < 0) return;
  auto it = IterAt(list, i);
  SpendFrameWork(((int64_t)i + 1) * kMsgListWork + it->ReleaseSurface() * kMsgListWork);
  list.erase(it);
}

void ClearEffects() {
  if (g_PlayScene) g_PlayScene->m_lstEffect.clear();
}

void AddEffect(int nEffect, int x, int y, int w, int h, int bHold) {
  if (g_PlayScene) g_PlayScene->m_lstEffect.emplace_back(EFFECTSPEC{nEffect, (double)x, (double)y, w, h, bHold});
}

void *FindPicture(int nId) {
  if (!g_PlayScene) return nullptr;
  return FindPaid(g_PlayScene->m_lstPicture, kPictureListWork,
                  [nId](const cPictureObj &o) { return o.m_bHasId && o.m_nPicId == nId; });
}

// Under DirectDraw a picture goes to system memory when it is stretched without the
// video stretch, or when video memory runs low.
int PictureInSystemMemory(int nScale) {
  if (!g_DDContext) return 0;
  return (nScale != 100 && !g_PlayShell.pfnVideoStretch()) || VideoMemoryLow() ? 1 : 0;
}

void *LoadPicture(int nPicture, int nScale, int &w, int &h) {
  const cWorkPass pass(WORKPASS_PICTURELOAD);
  w = h = 0;
  if (!g_PlayScene || g_Database.m_Picture.empty()) return nullptr;
  const cDbPicture &row = g_Database.m_Picture.At(nPicture);
  const int bSystem = PictureInSystemMemory(nScale);
  // Headless play has no graphics layer: no load gets as far as the file.
  const bool bDevice = lpDTCon ? lpDevice != nullptr : g_DirectDraw != nullptr;
  g_PictureSurfaces.emplace_back();
  DDSURFACEDATA &sd = g_PictureSurfaces.back();
  DDSURFACEDEF def{};
  def.bColorKey = 1;
  def.nMemory = bSystem;
  if (DDCreateSurfaceFromFile(&sd, row.m_strFile.c_str(), 1, g_Bpp, bSystem) != 0) {
    // A picture that cannot be loaded is not shown: nothing of it stays in the lists.
    DDReleaseSurface(&sd);
    g_PictureSurfaces.pop_back();
    SpendFrameWork(!bDevice ? kPictureNoDeviceWork : row.m_strFile.empty() ? kPictureNoFileWork : kPictureLoadWork);
    return nullptr;
  }
  SpendWholeWork(PictureLoadWork(sd.nWidth, sd.nHeight));
  g_PictureSurfaceDefs.push_back(def);
  g_PlayScene->m_lstPicture.emplace_back();
  w = sd.nWidth;
  h = sd.nHeight;
  return &g_PlayScene->m_lstPicture.back();
}

// The bitmap a picture holds is the one row nPicture would load when the row names the
// file it was loaded from and it would go to the same memory.
void *ReusePicture(void *pOld, int nPicture, int nScale, int &w, int &h) {
  w = h = 0;
  // A row outside the table is left to the load, which reports it.
  if (!g_PlayScene || nPicture < 0 || nPicture >= (int)g_Database.m_Picture.size()) return nullptr;
  const int i = PictureAt(pOld);
  if (i < 0 || i >= (int)g_PictureSurfaces.size()) return nullptr;
  SpendFrameWork(kPictureShowWork + (int64_t)i * kPictureListWork);
  const DDSURFACEDATA &sd = *IterAt(g_PictureSurfaces, i);
  if (g_Database.m_Picture.At(nPicture).m_strFile != sd.szFileName || sd.nMemory != PictureInSystemMemory(nScale))
    return nullptr;
  w = sd.nWidth;
  h = sd.nHeight;
  return pOld;
}

void PlacePicture(void *pPicture, const cEdFlowCmd &cmd, int x, int y, int w, int h, int nFrames, void *pReplace) {
  if (!g_PlayScene) return;
  cList<cPictureObj> &list = g_PlayScene->m_lstPicture;
  const int i = PictureAt(pPicture);
  if (i < 0) return;
  SpendFrameWork((int64_t)i * kPictureListWork);
  auto p = [&](int k) { return (int)CmdParam(cmd, k); };
  cPictureObj &o = *IterAt(list, i);
  o.Set((int16_t)p(0), x, y, w, h, p(11), p(6), p(7), p(8), nFrames, p(10), p(12), p(13));
  const int old = pReplace && pReplace != pPicture ? PictureAt(pReplace) : -1;
  if (old < 0 || i != (int)list.size() - 1) return;
  // The new picture takes the replaced one's place in all three lists (each walked to it).
  SpendFrameWork(3 * (int64_t)old * kPictureListWork);
  ErasePicture(old);
  MoveLastTo(list, old);
  MoveLastTo(g_PictureSurfaces, old);
  MoveLastTo(g_PictureSurfaceDefs, old);
}

void RemovePicture(void *pPicture) {
  if (g_PlayScene) ErasePicture(PictureAt(pPicture));
}

void StartCharaEffect(cCharaBase &chara, int nEffect, int nMode, int bLoop) {
  chara.m_CharaEffect.Start((int16_t)nEffect, nMode, bLoop);
}

int StartScrEffect(int nEffect, int nMode, int bLoop) {
  if (!g_PlayScene) return 0;
  g_PlayScene->m_ScrEffect.Start((int16_t)nEffect, nMode, bLoop);
  return g_PlayScene->m_ScrEffect.m_sEffect != 0;
}

void VirtualBackBufferOff() { DDSetVirBackBuffer(0); }

void SetupCharaEffectRun(cCharaEffectRun &run, int16_t n, int bReverse) { run.Setup(n, bReverse); }
void SetupScrEffectRun(cScrEffectRun &run, int16_t n, int bReverse) { run.Setup(n, bReverse); }

}  // namespace

bool RoomForEffect() {
  if (!g_PlayScene || g_PlayScene->m_lstEffect.size() < kMaxEffects) return true;
  if (FirstOverBound(PLAYBOUND_EFFECTS))
    Report("エフェクト: 画面のエフェクトが %zu を超えるので、それより後のエフェクトは出しません", kMaxEffects);
  return false;
}

void AddHitEffect(int nEffect, const HITRECT &a, const HITRECT &b, int8_t size) {
  if (!g_PlayScene || !RoomForEffect()) return;
  g_PlayScene->m_lstEffect.emplace_back();
  g_PlayScene->m_lstEffect.back().InitAtHit(nEffect, a, b, size);
}

// ---- the drawing passes ----

void DrawPictures(DDSURFACEDATA *pDst, int bFront, int bFrozen) {
  if (!g_PlayScene) return;
  cList<cPictureObj> &list = g_PlayScene->m_lstPicture;
  auto sd = g_PictureSurfaces.begin();
  int i = 0;
  for (auto it = list.begin(); it != list.end(); ++i) {
    DDSURFACEDATA *src = sd != g_PictureSurfaces.end() ? &*sd : nullptr;
    if ((uint8_t)it->m_byFront == (uint8_t)bFront && it->Draw(pDst, src, bFrozen)) {
      ++it;
      if (sd != g_PictureSurfaces.end()) ++sd;
      ErasePicture(i--);
      continue;
    }
    ++it;
    if (sd != g_PictureSurfaces.end()) ++sd;
  }
}

void DrawEffects(DDSURFACEDATA *pDst, int bFrozen) {
  if (!g_PlayScene) return;
  cList<cEffectObj> &list = g_PlayScene->m_lstEffect;
  DDBeginSprite(0);
  for (auto it = list.begin(); it != list.end();)
    it = it->Update(pDst, bFrozen) ? list.erase(it) : std::next(it);
  DDEndSprite();
}

void DrawMessages(int bFrozen) {
  if (!g_PlayScene) return;
  cList<cMessage> &list = g_PlayScene->m_lstMessage;
  for (auto it = list.begin(); it != list.end();)
    it = it->Update(&g_BackBuffer, bFrozen) ? list.erase(it) : std::next(it);
}

void ClearPictures() {
  DDReleaseSurfaceList(g_PictureSurfaces);
  g_PictureSurfaces.clear();
  g_PictureSurfaceDefs.clear();
  if (g_PlayScene) g_PlayScene->m_lstPicture.clear();
}

void ClearMessageSurfaces() {
  DDReleaseSurfaceList(g_MessageSurfaces);
  g_MessageSurfaces.clear();
  g_MessageSurfaceDefs.clear();
  g_nMessageBytesHeld = 0;
}

namespace {

// One run-time surface after a DirectDraw loss: restored, and its bitmap loaded
// again unless it lives in system memory, which keeps its pixels. A surface
// drawn rather than loaded is marked lost for its owner to draw again.
bool RestoreLostSurface(DDSURFACEDATA &sd) {
  IDirectDrawSurface7 *s = sd.lpDDHolder ? sd.lpDDHolder->lpSurface : nullptr;
  if (!s || s->IsLost() != DDERR_SURFACELOST) return true;
  if (FAILED(s->Restore())) return false;
  if (sd.nMemory != 0) return true;
  if (!sd.szFileName[0] || std::strcmp(sd.szFileName, "E") == 0) {
    sd.bLost = 1;
    return true;
  }
  return DDReloadSurface(&sd, g_Bpp);
}

template <class Surfaces>
bool RestoreLostGroup(Surfaces &surfaces) {
  for (DDSURFACEDATA &sd : surfaces)
    if (!RestoreLostSurface(sd)) return false;
  return true;
}

}  // namespace

int RestoreDisplaySurfaces() {
  if (lpDTCon) return 1;
  // The stage's own bitmaps first, then the pictures, then the messages.
  if (!RestoreLostGroup(g_CharaExcSurfaces) || !RestoreLostGroup(g_SwordSurfaces) ||
      !RestoreLostGroup(g_EffectBmpSurfaces) || !RestoreLostGroup(g_PictureSurfaces))
    return 0;
  // A message's text is drawn again by the message at its next frame.
  if (!RestoreLostGroup(g_MessageSurfaces)) {
    ECLogF("if ( !RestoreSurface(Off_Msg) ) Off_Msg[0].bLost = %d", g_MessageSurfaces.front().bLost);
    return 0;
  }
  return 1;
}

void LinkPlayDisplay() {
  g_FlowDisplay.pfnFindMessage = FindMessage;
  g_FlowDisplay.pfnMessageSameSize = MessageSameSize;
  g_FlowDisplay.pfnShowMessage = ShowMessage;
  g_FlowDisplay.pfnShowWaitMessage = ShowWaitMessage;
  g_FlowDisplay.pfnRemoveMessage = RemoveMessage;
  g_FlowDisplay.pfnClearEffects = ClearEffects;
  g_FlowDisplay.pfnAddEffect = AddEffect;
  g_FlowDisplay.pfnRemoveAllPictures = ClearPictures;
  g_FlowDisplay.pfnFindPicture = FindPicture;
  g_FlowDisplay.pfnLoadPicture = LoadPicture;
  g_FlowDisplay.pfnReusePicture = ReusePicture;
  g_FlowDisplay.pfnPlacePicture = PlacePicture;
  g_FlowDisplay.pfnRemovePicture = RemovePicture;
  g_FlowDisplay.pfnStartCharaEffect = StartCharaEffect;
  g_FlowDisplay.pfnStartScrEffect = StartScrEffect;
  g_FlowDisplay.pfnVirtualBackBufferOff = VirtualBackBufferOff;
  g_FlowDisplay.pfnShowLifeIcon = ShowLifeIcon;
  g_pfnSetupCharaEffectRun = SetupCharaEffectRun;
  g_pfnSetupScrEffectRun = SetupScrEffectRun;
}
