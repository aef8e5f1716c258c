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
  int64_t m_nSurfaceDots = 0;  // the dots of its text surface counted in g_nMessageDotsHeld (0: none)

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
// frame's work, in units of about a nanosecond of release time (measured on texts
// of 5,100 bytes of codes and their surfaces of 1442 x 898 dots):
// - a byte of text that the codes' pass or the measuring walks: about 10 ns;
constexpr int64_t kMsgByteWork = 10;
// - a byte of text drawn into its surface: about 400 ns (a character's glyph);
constexpr int64_t kMsgGlyphWork = 400;
// - a dot of a surface made: about 55 ns (the texture and its twin in system
//   memory are allocated, cleared and filled);
constexpr int64_t kMsgDotWork = 55;
// - an element of the message or surface lists examined: about 1.5 ns.
constexpr int64_t kMsgListWork = 2;

extern cList<DDSURFACEDATA> g_MessageSurfaces;
extern cList<DDSURFACEDEF> g_MessageSurfaceDefs;

// Longest text a message holds, in bytes: longer ones are cut at a character boundary.
constexpr size_t kMaxMsgText = 5119;

// The text surfaces of the messages shown at once hold at most this many dots
// (as the messages measure them), eight screens' worth: far past what a game
// shows, about 20 MB with the surfaces' twins, and made in about 140 ms. A message
// past it draws nothing, and the report says so once a stage; it still lives and
// ends as it would.
constexpr int64_t kMaxMessageDots = int64_t(8) * 640 * 480;
// The dots the message surfaces hold now; the release of all of them empties it.
extern int64_t g_nMessageDotsHeld;

// Replaces the common and stage variable codes (#C12, #S3_3Z., ...) in place, in
// one pass over the text.
void ExpandMsgCodes(std::string &text);
// 1: every expansion is also made the first way, replacing code by code, and a
// difference ends the program with both texts (for the tests and the play fuzzer).
extern int g_bCheckMsgCodes;
// The size of a text message showing text: measured width + 2, height + 2.
void GetMsgTextSize(int *pWidth, int *pHeight, std::string text);
