// The three fixed-cell game fonts: text laid out cell by cell, lower-case
// letters as symbol pictures, framed window boxes sized to their text, glyph
// atlases that turn text into colour-keyed blits, and the digit sheets.
#pragma once

#include <list>

#include "media/gfx/dd.h"

struct FONTDESC {
  char szFace[256];
  int nWidth;
  int nHeight;
  int nSpaceX;
  int nSpaceY;
  int nColor;
  int nFramePic;
  int nFrameWidth;
  int nFrameColor;
  int nSymbolPic;
  int nCache;  // 0 no atlases; the start-up table's 2 stands for the System.ini switch
};
static_assert(sizeof(FONTDESC) == 296, "FONTDESC holds 296 bytes");

struct FASTGLYPH {
  char szCode[4];
  int nCell;
  int nCellX, nCellY;
};

// A glyph atlas: cells of the font's cell size, glyph n in cell n.
class FastFont {
public:
  int m_nKind;  // 0 half-width, 1 full-width
  int m_nCellWidth, m_nCellHeight;
  int m_nColumns, m_nRows;
  int m_nCapacity;
  int m_nCount;
  DDSURFACEDATA m_SD;
  std::list<FASTGLYPH> m_Glyphs;

  FastFont(int nKind, int nCellWidth, int nCellHeight, int nColumns, int nRows);
  ~FastFont();
  int AddGlyph(const char *code);
  void DrawCell(DDSURFACEDATA *lpDst, int x, int y, char c, DWORD dwFlags);
  int DrawGlyph(DDSURFACEDATA *lpDst, int x, int y, const char *code, DWORD dwFlags);
};

class Font {
public:
  UINT m_nID;
  HFONT m_hFont;
  ID3DXFont *lpFont;
  ID3DXSprite *m_lpSprite;
  const char *m_lpszFace;
  int m_nWidth, m_nHeight;
  int m_nSpaceX, m_nSpaceY;
  int m_nColor;
  DWORD m_dwColor;
  int m_bCenter;
  DDSURFACEDATA Work;
  DDSURFACEDATA *m_lpFrameSD;
  int m_nFrameWidth, m_nFrameColor;
  DDSURFACEDATA *m_lpSymbolSD;
  int m_bSymbol;
  int m_nCache;
  FastFont *m_lpFastFont_Half;
  FastFont *m_lpFastFont_FullAdd;

  Font();
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;

  // False when the device font or the work surface cannot be made.
  bool Create(const char *face, int width, int height, int spaceX, int spaceY, int color, DDSURFACEDATA *frameSD,
              int frameWidth, int frameColor, DDSURFACEDATA *symbolSD, int cache);
  // Gives back the device font, the atlases and the work surface (shutdown).
  void Release();
  void Draw(DDSURFACEDATA *lpDst, int x, int y, const char *text, int bNoSymbol);
  void Printf(DDSURFACEDATA *lpDst, int x, int y, const char *format, ...) __attribute__((format(printf, 5, 6)));
  void DrawBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h);
  void DrawTextBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *text, int margin);
  void DrawInBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *text, int margin);
  int PrintfBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *format, ...)
      __attribute__((format(printf, 7, 8)));
  void GetTextSize(int out[2], const char *text);
  void DrawRun(DDSURFACEDATA *lpWork, HDC hdc, int wx, int wy, DDSURFACEDATA *lpDst, int x, int y, const char *text,
               int bSymbol);
  void DrawChar(DDSURFACEDATA *lpTarget, HDC hdc, int x, int y, const char *ch, int nBytes);
  void DrawSymbols(DDSURFACEDATA *lpDst, int x, int y, const char *text, int bSymbol = 1);
  void RenderHalf();
  void RenderFullAdd(BOOL bFromList);
  void Restore();

private:
  bool IsCached() const { return m_nCache && m_lpFastFont_Half && m_lpFastFont_FullAdd; }
  void RenderIntoAtlas(FastFont *lpAtlas, const char *text);
  void RenderGlyphCell(const FASTGLYPH &glyph);
  void CenterBox(int &x, int &y, int w, int h) const;
};

extern FONTDESC g_FontDescs[3];
extern Font g_Fonts[3];
extern DDSURFACEDATA g_DigitSheets[3];
extern DDSURFACEDEF g_DigitSheetDefs[3];
extern std::list<Font *> g_FontList;

int DDCreateFonts(Font *fonts, const FONTDESC *descs, int count);
int DDCreateDigitSheets(DDSURFACEDATA *sheets, const DDSURFACEDEF *defs, int count, Font *fonts, const FONTDESC *descs);
void DDDrawDigitSheet(DDSURFACEDATA *sheet, Font *font);
int GetLineLength(const char *text);
