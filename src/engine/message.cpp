// Messages of the play screen: the four display kinds, their placement by
// position mode, the opening of a message that waits for the key, the
// variable codes of message texts and the measuring of a text.
#include "engine/message.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/report.h"
#include "core/system_info.h"
#include "core/text.h"
#include "engine/chara_base.h"
#include "engine/chara_draw.h"
#include "engine/effect_obj.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"
#include "media/gfx/font.h"
#include "platform/base.h"

cList<DDSURFACEDATA> g_MessageSurfaces;
cList<DDSURFACEDEF> g_MessageSurfaceDefs;
int64_t g_nMessageBytesHeld = 0;

// ---- variable codes ----

namespace {

struct MSGCODE {
  size_t nEnd = 0;  // first byte after the code (a closing "." included)
  int64_t nNumber = 0;
  int bDigits = 0;
  int bCommon = 0;
  int bStage = 0;
  int nWidth = 0;
  int bPlus = 0;
  int bZero = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the code whose "#" is at text[i].
MSGCODE ReadCode(const std::string &text, size_t i) {
  MSGCODE code;
  size_t j = i + 1;
  bool bOption = false;
  for (; j < text.size(); ++j) {
    const char c = text[j];
    if (!bOption) {
      if (IsDigit(c)) {
        // Numbers past the variables' range stay past it however many digits follow.
        code.nNumber = code.nNumber > 100000 ? code.nNumber : code.nNumber * 10 + (c - '0');
        code.bDigits = 1;
      } else if (c == 'C' || c == 'c') {
        code.bCommon = 1;
      } else if (c == 'S' || c == 's') {
        code.bStage = 1;
      } else if (c == '_') {
        bOption = true;
      } else {
        break;
      }
    } else if (IsDigit(c)) {
      code.nWidth = c - '0';
    } else if (c == 'P' || c == 'p') {
      code.bPlus = 1;
    } else if (c == 'Z' || c == 'z') {
      code.bZero = 1;
    } else {
      break;
    }
  }
  if (j < text.size() && text[j] == '.') ++j;
  code.nEnd = j;
  return code;
}

// The variable a code shows; false when the code stays as written.
bool CodeValue(const MSGCODE &code, int &v) {
  if (!code.bDigits || code.nNumber < 1 || code.nNumber > 1000) return false;
  const int n = (int)code.nNumber;
  if (code.bCommon) {
    if (g_CommonVars.empty()) return false;
    v = g_CommonVars.At(n);
    return true;
  }
  if (code.bStage && g_PlayScene && !g_PlayScene->m_vecStageVar.empty()) {
    v = g_PlayScene->m_vecStageVar.At(n);
    return true;
  }
  return false;
}

// Appends the text a code shows for the value v.
void AppendCodeText(std::string &out, const MSGCODE &code, int v) {
  int d = CountDigits(v);
  if (code.nWidth && code.nWidth >= d) d = code.nWidth;
  if (v < 0) out += '-';
  else if (code.bPlus) out += '+';
  // The magnitude of the most negative value does not fit an int.
  uint64_t m = v < 0 ? (uint64_t)(-(int64_t)v) : (uint64_t)v;
  const size_t at = out.size();
  out.append((size_t)d, '0');
  for (int k = d - 1; k >= 0; --k, m /= 10) out[at + (size_t)k] = (char)('0' + m % 10);
  if (!code.bZero)
    for (size_t k = at; k + 1 < out.size() && out[k] == '0'; ++k) out[k] = ' ';
}

// From i on, the next code that shows a value: i is left at its "#"; false at
// the text's end. A Shift-JIS pair is skipped whole.
bool NextValueCode(const std::string &text, size_t &i, MSGCODE &code, int &v) {
  while (i < text.size()) {
    if (IsSJISPair(text.c_str() + i)) {
      i += 2;
      continue;
    }
    if (text[i] == '#' && i + 1 < text.size()) {
      code = ReadCode(text, i);
      if (CodeValue(code, v)) return true;
    }
    ++i;
  }
  return false;
}

// The first way the codes were expanded: each code replaced in the text where it
// stands, which moves the rest of the text once a code. Kept as the check of the
// single pass (g_bCheckMsgCodes).
void ExpandByReplacing(std::string &text) {
  MSGCODE code;
  int v = 0;
  for (size_t i = 0; NextValueCode(text, i, code, v);) {
    std::string value;
    AppendCodeText(value, code, v);
    text.replace(i, code.nEnd - i, value);
    i += value.size();
  }
}

// One pass over the text: what lies between the codes is copied once and each
// code's value written after it, so a text of many codes costs its length.
void ExpandInOnePass(std::string &text) {
  std::string out;
  size_t copied = 0;  // the text before this is in out
  MSGCODE code;
  int v = 0;
  for (size_t i = 0; NextValueCode(text, i, code, v); i = copied = code.nEnd) {
    if (copied == 0) out.reserve(text.size() + 16);
    out.append(text, copied, i - copied);
    AppendCodeText(out, code, v);
  }
  if (copied == 0) return;  // no code shows a value: the text stays as it is
  out.append(text, copied, std::string::npos);
  text.swap(out);
}

// A message holds at most its buffer's worth, never half a character.
void CutToMessageText(std::string &text) {
  if (text.size() > kMaxMsgText) text.resize(SJISCutLength(text.c_str(), kMaxMsgText));
}

}  // namespace

int g_bCheckMsgCodes = 0;

void ExpandMsgCodes(std::string &text) {
  if (!g_bCheckMsgCodes) {
    ExpandInOnePass(text);
    CutToMessageText(text);
    return;
  }
  const std::string in = text;
  std::string old = text;
  ExpandInOnePass(text);
  CutToMessageText(text);
  ExpandByReplacing(old);
  CutToMessageText(old);
  if (old == text) return;
  std::fprintf(stderr, "message codes expand differently for \"%s\": the old way gives \"%s\", the new way \"%s\"\n",
               in.c_str(), old.c_str(), text.c_str());
  std::abort();
}

// ---- measuring ----

int64_t MsgDrawWork(const std::string &text, int64_t nDots) {
  int64_t nHalf = 0, nWide = 0;
  for (size_t i = 0; i < text.size();) {
    if (IsSJISPair(text.c_str() + i)) {
      // The full-width space draws nothing.
      if (!((unsigned char)text[i] == 0x81 && (unsigned char)text[i + 1] == 0x40)) ++nWide;
      i += 2;
      continue;
    }
    if (text[i] != ' ' && text[i] != '\n') ++nHalf;
    ++i;
  }
  return kMsgDrawWork + nDots * kMsgKiloDotWork / 1000 + nHalf * kMsgGlyphWork + nWide * kMsgWideGlyphWork;
}

void GetMsgTextSize(int *pWidth, int *pHeight, std::string text) {
  Font &font = g_Fonts[1];
  if (text.size() > kMaxMsgText) text.resize(SJISCutLength(text.c_str(), kMaxMsgText));
  int size[2] = {0, 0};
  if (font.m_nSpaceX) {
    font.GetTextSize(size, text.c_str());
  } else {
    HDC dc = GetDC(g_hMainWnd);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)font.m_hFont);
    for (size_t p = 0;;) {
      size_t e = text.find('\n', p);
      const size_t len = (e == std::string::npos ? text.size() : e) - p;
      SIZE s = {0, 0};
      if (len && GetTextExtentPoint32A(dc, text.c_str() + p, (int)len, &s) && s.cx > size[0]) size[0] = s.cx;
      size[1] += font.m_nSpaceY;
      if (e == std::string::npos) break;
      p = e + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(g_hMainWnd, dc);
  }
  *pWidth = size[0] + 2;
  *pHeight = size[1] + 2;
}

cHeadlessMsgFont::cHeadlessMsgFont() {
  Font &font = g_Fonts[1];
  if (font.m_nSpaceX) return;
  font.m_nSpaceX = g_FontDescs[1].nSpaceX;
  font.m_nSpaceY = g_FontDescs[1].nSpaceY;
  m_bSet = 1;
}

cHeadlessMsgFont::~cHeadlessMsgFont() {
  if (!m_bSet) return;
  g_Fonts[1].m_nSpaceX = 0;
  g_Fonts[1].m_nSpaceY = 0;
}

// ---- the display record ----

cMessage::cMessage(int nKind, const std::string *pText, int nIconKind, int nIconGraphic, int nIconRow, int nPosMode,
                   int nBlockX, int nBlockY, int nOfsX, int nOfsY, int bKeepOnScreen, int bFixScreen, int nEndMode,
                   int nFrames, int bTimerWhileHeld, int nObjId, int bNoOpen, int bCodes, int bRefresh,
                   int nRefreshFrames, int bWindow, int bHasId, int nMsgId) {
  Init(nKind, pText, nIconKind, nIconGraphic, nIconRow, nPosMode, nBlockX, nBlockY, nOfsX, nOfsY, bKeepOnScreen,
       bFixScreen, nEndMode, nFrames, bTimerWhileHeld, nObjId, bNoOpen, bCodes, bRefresh, nRefreshFrames, bWindow,
       bHasId, nMsgId, 0);
}

int64_t cMessage::Init(int nKind, const std::string *pText, int nIconKind, int nIconGraphic, int nIconRow,
                       int nPosMode, int nBlockX, int nBlockY, int nOfsX, int nOfsY, int bKeepOnScreen, int bFixScreen,
                       int nEndMode, int nFrames, int bTimerWhileHeld, int nObjId, int bNoOpen, int bCodes,
                       int bRefresh, int nRefreshFrames, int bWindow, int bHasId, int nMsgId, int bNoSurface) {
  m_nKind = nKind;
  if (pText) {
    m_strText = *pText;
    m_strSource = *pText;
  }
  m_nIconKind = nIconKind;
  m_nIconGraphic = nIconGraphic;
  m_nIconRow = nIconRow;
  m_nPosMode = nPosMode;
  m_nBlockX = nBlockX;
  m_nBlockY = nBlockY;
  m_nOfsX = nOfsX;
  m_nOfsY = nOfsY;
  m_bKeepOnScreen = bKeepOnScreen;
  m_bFixScreen = bFixScreen;
  m_nEndMode = nEndMode;
  m_nTimer = nFrames;
  m_bTimerWhileHeld = bTimerWhileHeld;
  m_nObjId = nObjId;
  m_bCodes = bCodes;
  m_bRefresh = bRefresh;
  m_nRefreshFrames = nRefreshFrames;
  m_bWindow = bWindow;
  m_bHasId = bHasId;
  m_nMsgId = nMsgId;
  m_bPosTaken = 0;
  m_dOpen = 0;
  int64_t nWork = 0;
  if (bCodes) {
    nWork += (int64_t)m_strText.size() * kMsgByteWork;
    ExpandMsgCodes(m_strText);
  }
  if (nKind == 1) {
    nWork += (int64_t)m_strText.size() * kMsgByteWork;
    GetMsgTextSize(&m_nWidth, &m_nHeight, m_strText);
  } else if (nKind == 2 || nKind == 3) {
    m_nWidth = m_nHeight = 16;
  }
  m_bOpenZoom = nEndMode == 0 && bNoOpen == 0 ? 1 : 0;
  if (nKind == 1) {
    if (!bNoSurface) {
      nWork += CreateTextSurface() * kMsgListWork;
      if (m_pSurface) nWork += kMsgSurfaceWork + m_nSurfaceBytes * kMsgKBWork / 1024;
    }
    if (m_pSurface) nWork += MsgDrawWork(m_strText, m_nSurfaceDots);
    RenderText(m_pSurface);
  } else {
    m_pSurface = nullptr;
    m_pSurfaceDef = nullptr;
  }
  return nWork;
}

int64_t cMessage::CreateTextSurface() { return CreateTextSurfaceAt((unsigned)g_MessageSurfaces.size()); }

int64_t MessageSurfaceBytes(int nWidth, int nHeight) {
  int tw = nWidth, th = nHeight;
  DDFitTextureSize(&tw, &th);
  return (int64_t)tw * th * (lpDTCon ? 8 : 4);
}

int64_t cMessage::CreateTextSurfaceAt(unsigned index) {
  m_pSurface = nullptr;
  m_pSurfaceDef = nullptr;
  m_nSurfaceDots = 0;
  m_nSurfaceBytes = 0;
  const int64_t nDots = (int64_t)m_nWidth * m_nHeight;
  const int64_t nBytes = MessageSurfaceBytes(m_nWidth, m_nHeight);
  if (g_nMessageBytesHeld + nBytes > kMaxMessageBytes) {
    if (FirstOverBound(PLAYBOUND_MESSAGEBYTES))
      Report("メッセージ: 画面のメッセージの文字の面が合わせて %lld MB を超えるので、それより後のメッセージは描きません",
             (long long)(kMaxMessageBytes >> 20));
    return 0;
  }
  int bSystem = 0;
  if (g_DDContext) {
    int nFree = 0, nTotal = 0;
    GetVideoMemory(&nFree, &nTotal);
    bSystem = nTotal > 0 && nFree * 100 / nTotal < 20 ? 1 : 0;
  }
  const bool bAppend = index >= g_MessageSurfaces.size();
  const int pos = bAppend ? (int)g_MessageSurfaces.size() : (int)index;
  const bool ok = bAppend ? DDListAddSurface(g_MessageSurfaces, g_MessageSurfaceDefs, m_nWidth, m_nHeight, 1, bSystem)
                          : DDListInsertSurface(g_MessageSurfaces, g_MessageSurfaceDefs, pos, m_nWidth, m_nHeight, 1,
                                                bSystem);
  // The insertion and the look-ups of the new elements each walk the lists to pos,
  // and a new texture is looked for in the list of all textures before it joins it.
  const int64_t nExamined = 3 * ((int64_t)pos + 1) + (int64_t)g_TextureList.size();
  DDSURFACEDATA *sd = &g_MessageSurfaces.At(pos);
  if (!ok) {
    // The message keeps no surface: it draws nothing and still ends in its time.
    int nWalked = 0;
    DDListRemoveSurface(g_MessageSurfaces, g_MessageSurfaceDefs, sd, &nWalked);
    RequestMainWindowClose();
    return nExamined + 2 * (int64_t)nWalked;
  }
  m_pSurface = sd;
  m_pSurfaceDef = &g_MessageSurfaceDefs.At(pos);
  m_nSurfaceDots = nDots;
  m_nSurfaceBytes = nBytes;
  g_nMessageBytesHeld += nBytes;
  return nExamined;
}

int64_t cMessage::ReleaseSurface() {
  int64_t nExamined = 0;
  if (m_pSurface) {
    // The release walks the surfaces to this one and the definitions to its place,
    // and takes its texture out of the list of all textures.
    int nWalked = 0;
    nExamined = (int64_t)g_TextureList.size();
    DDListRemoveSurface(g_MessageSurfaces, g_MessageSurfaceDefs, m_pSurface, &nWalked);
    nExamined += 2 * (int64_t)nWalked;
  }
  g_nMessageBytesHeld -= m_nSurfaceBytes;
  m_nSurfaceDots = 0;
  m_nSurfaceBytes = 0;
  m_pSurface = nullptr;
  m_pSurfaceDef = nullptr;
  return nExamined;
}

void cMessage::RenderText(DDSURFACEDATA *surface) {
  if (!surface) return;
  Font &font = g_Fonts[1];
  if (m_bWindow) {
    font.DrawInBox(surface, 1, 1, 0, 0, m_strText.c_str(), 0);
  } else {
    DDFill(surface, 0);
    font.Draw(surface, 1, 1, m_strText.c_str(), 0);
  }
}

int cMessage::Place(int &x, int &y) {
  const cPlayScene &s = *g_PlayScene;
  const double dsx = s.m_ScrollX.m_dPos, dsy = s.m_ScrollY.m_dPos;
  const int sx = (int)dsx, sy = (int)dsy;
  const int w = m_nWidth, h = m_nHeight;
  switch (m_nPosMode) {
  case 0:
    x = m_nOfsX - (w >> 1) + 320;
    y = m_nOfsY - (h >> 1) + 240;
    return 1;
  case 1: case 2: case 3: case 4: case 5: case 6: {
    cCharaBase *o = cCharaBase::FindObjectById(m_nObjId);
    if (!o) return 0;
    const int cx = (int)(o->m_dX - sx) - o->m_nDrawOffX;
    const int cy = (int)(o->m_dY - sy) - o->m_nDrawOffY;
    x = cx + (o->m_nDrawW >> 1) - (w >> 1) + m_nOfsX;
    if (m_nPosMode == 1 || m_nPosMode == 4)
      y = cy - h + m_nOfsY;
    else if (m_nPosMode == 2 || m_nPosMode == 5)
      y = cy + o->m_nDrawH + 1 + m_nOfsY;
    else
      y = cy + (o->m_nDrawH >> 1) - (h >> 1) + m_nOfsY;
    return 1;
  }
  case 7:
    x = m_nBlockX * 32 + m_nOfsX;
    y = m_nBlockY * 32 + m_nOfsY;
    return 1;
  case 8:
    x = (int)((double)(m_nBlockX + s.m_ScrollX.m_nMargin) * 32 + m_nOfsX - dsx);
    y = (int)((double)(m_nBlockY + s.m_ScrollY.m_nMargin) * 32 + m_nOfsY - dsy);
    return 1;
  default:
    return 0;
  }
}

int cMessage::Update(DDSURFACEDATA *dst, int bFrozen) {
  // 1. timer
  if (m_nEndMode == 2 && (m_bTimerWhileHeld || !bFrozen) && --m_nTimer < 0) {
    ReleaseSurface();
    return 1;
  }
  if (!g_PlayScene) return 0;
  const cPlayScene &s = *g_PlayScene;
  // 2. refresh of the shown values, paid as the set-up pays the same walks, surface and drawing
  if (m_bRefresh && m_nRefreshFrames && s.m_nFrame % m_nRefreshFrames == 0 && m_nKind == 1 && m_bCodes) {
    const cWorkPass pass(WORKPASS_MSGREFRESH);
    std::string text = m_strSource;
    ExpandMsgCodes(text);
    int64_t nWork = (int64_t)m_strSource.size() * kMsgByteWork;
    if (text != m_strText) {
      m_strText = text;
      int w = 0, h = 0;
      GetMsgTextSize(&w, &h, m_strText);
      nWork += (int64_t)m_strText.size() * kMsgByteWork;
      if (w != m_nWidth || h != m_nHeight) {
        m_nWidth = w;
        m_nHeight = h;
        unsigned i = 0;
        for (DDSURFACEDATA &sd : g_MessageSurfaces) {
          if (&sd == m_pSurface) break;
          ++i;
        }
        nWork += ((int64_t)i + 1 + ReleaseSurface() + CreateTextSurfaceAt(i)) * kMsgListWork;
        if (m_pSurface) nWork += kMsgSurfaceWork + m_nSurfaceBytes * kMsgKBWork / 1024;
      }
      if (m_pSurface) nWork += MsgDrawWork(m_strText, m_nSurfaceDots);
      RenderText(m_pSurface);
    }
    SpendWholeWork(nWork);
  }
  // 3. placement; an icon or timer without its object, or an unknown mode, is not drawn
  int x = 0, y = 0;
  if (!Place(x, y)) {
    if (m_nKind == 1 && m_nPosMode >= 1 && m_nPosMode <= 6) {
      ReleaseSurface();
      return 1;
    }
    return 0;
  }
  // 4. fixing on the screen or on the stage
  const double dsx = s.m_ScrollX.m_dPos, dsy = s.m_ScrollY.m_dPos;
  const bool bAttached = (m_nPosMode >= 1 && m_nPosMode <= 6) || m_nPosMode == 8;
  if (bAttached && m_bFixScreen) {
    if (!m_bPosTaken) {
      m_bPosTaken = 1;
      m_nFixX = x;
      m_nFixY = y;
    }
    x = m_nFixX;
    y = m_nFixY;
  } else if ((m_nPosMode == 0 || m_nPosMode == 7) && !m_bFixScreen) {
    if (!m_bPosTaken) {
      m_bPosTaken = 1;
      m_nFixX = (int)(x + dsx);
      m_nFixY = (int)(y + dsy);
    }
    x = (int)(m_nFixX - dsx);
    y = (int)(m_nFixY - dsy);
  }
  // 5. keeping on screen, below the status bar
  const int w = m_nWidth, h = m_nHeight;
  if (m_bKeepOnScreen) {
    if (x < 0)
      x = 0;
    else if (x + w >= 639)
      x = 640 - w;
    if (y < 20)
      y = 20;
    else if (y + h >= 479)
      y = 480 - h;
  }
  // 6. drawing
  switch (m_nKind) {
  case 1:
    DrawText(x, y);
    break;
  case 2:
    DrawTileCell(dst, x, y - ((30 - m_nTimer) >> 2), m_nIconKind, m_nIconGraphic, m_nIconRow);
    break;
  case 3:
    DDBlt(dst, x, y - ((30 - m_nTimer) >> 2), 16, 16, &g_Surfaces[49], 0, 48, 1);
    break;
  default:
    break;
  }
  return 0;
}

void cMessage::DrawText(int x, int y) {
  if (m_pSurface && m_pSurface->bLost) {
    SpendWholeWork(MsgDrawWork(m_strText, m_nSurfaceDots));
    RenderText(m_pSurface);
    m_pSurface->bLost = 0;
  }
  if (m_strText.empty()) return;
  if (m_bOpenZoom) {
    m_dOpen += 1;
    const double f = m_dOpen * 0.1;
    if (m_dOpen < 10) {
      const int w = m_nWidth, h = m_nHeight;
      if (m_bWindow) {
        const int bx = (int)(x + (w >> 1) - f * (w >> 1)), by = (int)(y + (h >> 1) - f * (h >> 1));
        const int bw = (int)(f * w), bh = (int)(f * h);
        SpendFrameWork(kMsgBlitWork + SurfaceDrawDots(&g_BackBuffer, bx, by, bw, bh) * kMsgBlitKiloDotWork / 1000);
        g_Fonts[1].DrawBox(&g_BackBuffer, bx, by, bw, bh);
      }
      return;
    }
  }
  if (!m_pSurface) return;
  const int w = m_pSurface->nWidth, h = m_pSurface->nHeight;
  SpendFrameWork(kMsgBlitWork + SurfaceDrawDots(&g_BackBuffer, x, y, w, h) * kMsgBlitKiloDotWork / 1000);
  DDBlt(&g_BackBuffer, x, y, w, h, m_pSurface, 0, 0, 1);
}
