// One display item of the play scene's message list: a text message (rendered
// once into its own surface and blitted every frame), the invisible timer of a
// game wait, the rising icon of a picked-up item and the rising extra-life
// icon. Beside it, the variable codes of message texts and the text measuring.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "media/gfx/dd.h"

class cMessage {
public:
  DDSURFACEDATA *m_pSurface = nullptr;   // the text surface: an element of g_MessageSurfaces, not owned
  DDSURFACEDEF *m_pSurfaceDef = nullptr; // its definition, the element of g_MessageSurfaceDefs at the same position
  int m_nKind = 0;                       // 0 invisible timer, 1 text, 2 graphic icon, 3 extra-life icon
  std::string m_strText;                 // as shown (codes expanded)
  std::string m_strSource;               // as written, for the refresh
  int m_nIconKind = 0, m_nIconGraphic = 0, m_nIconRow = 0;
  int m_bCodes = 0;
  int m_bRefresh = 0;
  int m_nRefreshFrames = 0;
  int m_bWindow = 0;
  int m_nPosMode = 0;
  int m_nBlockX = 0, m_nBlockY = 0;
  int m_nOfsX = 0, m_nOfsY = 0;
  int m_nWidth = 0, m_nHeight = 0;
  int m_bKeepOnScreen = 0;
  int m_nEndMode = 0;  // 2 ends by itself after m_nTimer frames; else stays until removed
  int m_bFixScreen = 0;
  int m_bPosTaken = 0, m_nFixX = 0, m_nFixY = 0;
  int m_bHasId = 0, m_nMsgId = 0;
  int m_nObjId = 0;  // serial number of the object followed (position modes 1 to 6)
  int m_nTimer = 0;
  int m_bTimerWhileHeld = 0;
  int m_bOpenZoom = 0;
  double m_dOpen = 0;
  int64_t m_nSurfaceDots = 0;   // the dots of its text surface (0: none)
  int64_t m_nSurfaceBytes = 0;  // the bytes of its text surface counted in g_nMessageBytesHeld

  cMessage() = default;
  cMessage(int nKind, const std::string *pText, int nIconKind, int nIconGraphic, int nIconRow, int nPosMode,
           int nBlockX, int nBlockY, int nOfsX, int nOfsY, int bKeepOnScreen, int bFixScreen, int nEndMode, int nFrames,
           int bTimerWhileHeld, int nObjId, int bNoOpen, int bCodes, int bRefresh, int nRefreshFrames, int bWindow,
           int bHasId, int nMsgId);

  // The frame's work of the set-up: its walks of the text and of the surface lists,
  // the dots of the surface it made and the text drawn into it (units of kFrameWork).
  int64_t Init(int nKind, const std::string *pText, int nIconKind, int nIconGraphic, int nIconRow, int nPosMode,
               int nBlockX, int nBlockY, int nOfsX, int nOfsY, int bKeepOnScreen, int bFixScreen, int nEndMode,
               int nFrames, int bTimerWhileHeld, int nObjId, int bNoOpen, int bCodes, int bRefresh,
               int nRefreshFrames, int bWindow, int bHasId, int nMsgId, int bNoSurface);
  // Both give the list elements they examined.
  int64_t CreateTextSurface();
  int64_t CreateTextSurfaceAt(unsigned index);
  void RenderText(DDSURFACEDATA *surface);
  // Steps and draws; 1 = the message has ended (its text surface already released).
  int Update(DDSURFACEDATA *dst, int bFrozen);
  // Gives the text surface back to the list pair (nothing when it has none); the
  // list elements the release examined.
  int64_t ReleaseSurface();

private:
  // The position by position mode; 0 when it has none (no such object, unknown mode).
  int Place(int &x, int &y);
  void DrawText(int x, int y);
};

// What the set-up of a message and the flows' look-ups of the message list pay the
// frame's work, in units of about a nanosecond of release time on one core (the
// MessageSetUp rows of bench_engine_frame measure them on both back-ends, the
// font's glyph cache on and off):
// - a byte of text that the codes' pass or the measuring walks: about 10 ns;
constexpr int64_t kMsgByteWork = 10;
// - an element of the message or surface lists examined: about 1.5 ns;
constexpr int64_t kMsgListWork = 2;
// - a text drawn into its surface: 1.5 to 2.2 us before its dots and glyphs,
constexpr int64_t kMsgDrawWork = 2000;
//   0.16 to 0.53 ns a dot of the surface (filled or its window drawn, and the
//   text's picture copied in), priced a thousand dots at a time,
constexpr int64_t kMsgKiloDotWork = 400;
//   125 to 430 ns a half-width letter, blanks and line ends drawing none,
constexpr int64_t kMsgGlyphWork = 250;
//   440 to 970 ns a full-width one;
constexpr int64_t kMsgWideGlyphWork = 600;
// - a surface made and given back: 0.7 to 1.1 us,
constexpr int64_t kMsgSurfaceWork = 1000;
//   and its memory (MessageSurfaceBytes): 0.77 ns a byte where its pages are new
//   to the process, 0.04 where the allocator hands back pages it has just freed;
//   priced at 0.39 a byte, a KB at a time, so that a frame of new surfaces at the
//   guard takes 32 to 40 ms in the second case and about 160 ms in the first.
constexpr int64_t kMsgKBWork = 400;
// - the text surface drawn onto the screen each frame (or the box of a window
//   opening): about 0.3 us and 0.15 to 0.4 ns a dot of the screen it covers; a
//   refresh of its shown values pays the walks, the surface and the drawing of
//   the text as its set-up does.
constexpr int64_t kMsgBlitWork = 300;
constexpr int64_t kMsgBlitKiloDotWork = 250;

// The units of drawing text into a surface of nDots dots: the call, the dots, the glyphs.
int64_t MsgDrawWork(const std::string &text, int64_t nDots);

extern cList<DDSURFACEDATA> g_MessageSurfaces;
extern cList<DDSURFACEDEF> g_MessageSurfaceDefs;

// Longest text a message holds, in bytes: longer ones are cut at a character boundary.
constexpr size_t kMaxMsgText = 5119;

// The memory of a text surface of w x h dots: its texture at 32 bits as the
// back-end sizes it, and under Direct3D its copy in system memory beside it.
int64_t MessageSurfaceBytes(int nWidth, int nHeight);
// The text surfaces of the messages shown at once hold at most this much memory,
// as much as 218 messages of the whole screen each under DirectDraw (109 under
// Direct3D), all but the last hidden under it: no stage shows so much, while one
// message's text may ask for a surface of 8,178 x 16,384 dots, 536 MB. A message
// past it draws nothing, and the report says so once a stage; it still lives and
// ends as it would.
constexpr int64_t kMaxMessageBytes = int64_t(256) << 20;
// The memory the message surfaces hold now; the release of all of them empties it.
extern int64_t g_nMessageBytesHeld;

// Replaces the common and stage variable codes (#C12, #S3_3Z., ...) in place, in
// one pass over the text.
void ExpandMsgCodes(std::string &text);
// 1: every expansion is also made the first way, replacing code by code, and a
// difference ends the program with both texts (for the tests and the play fuzzer).
extern int g_bCheckMsgCodes;
// The size of a text message showing text: measured width + 2, height + 2.
void GetMsgTextSize(int *pWidth, int *pHeight, std::string text);
// Headless play makes no font, yet measures message texts by the cells of the
// text font that drawn play makes (g_FontDescs[1]), so that a message takes the
// size it takes on the screen and its measuring the time it takes there. Held for
// the play; the font's cells are put back as they were. A font already made is
// left as it is.
class cHeadlessMsgFont {
public:
  cHeadlessMsgFont();
  ~cHeadlessMsgFont();
  cHeadlessMsgFont(const cHeadlessMsgFont &) = delete;
  cHeadlessMsgFont &operator=(const cHeadlessMsgFont &) = delete;

private:
  int m_bSet = 0;
};
