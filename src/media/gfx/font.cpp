// The game fonts, their glyph atlases and the digit sheets.
#include "media/gfx/font.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/base.h"

// The list first: it must outlive the fonts that take themselves out of it.
std::list<Font *> g_FontList;
// Each index ties one font to its description, digit sheet and sheet definition, so the four
// arrays must keep the same order and length.
Font g_Fonts[3];
FONTDESC g_FontDescs[3];
DDSURFACEDATA g_DigitSheets[3];
DDSURFACEDEF g_DigitSheetDefs[3];

namespace {

struct FontDescRow {
  const char *szFace;
  int nWidth, nHeight, nSpaceX, nSpaceY, nColor, nFramePic, nFrameWidth, nFrameColor, nSymbolPic, nCache;
};

const FontDescRow kFontDescRows[3] = {
    // face            width height spaceX spaceY color frame thick frameColor symbol cache
    {"ＭＳ ゴシック", 0, 9, 10, 10, 241, 45, 1, 240, 50, 2},
    {"ＭＳ ゴシック", 0, 16, 16, 16, 241, 45, 1, 240, 50, 2},
    {"ＭＳ ゴシック", 0, 30, 32, 32, 241, 45, 1, 240, 50, 0},
};

// Fills the description tables from a static object's constructor, before main runs. DDCreateFonts
// and DDCreateDigitSheets can then read them without a set-up call.
struct FontTablesInit {
  FontTablesInit() {
    for (int i = 0; i < 3; ++i) {
      const FontDescRow &r = kFontDescRows[i];
      FONTDESC &d = g_FontDescs[i];
      std::memset(&d, 0, sizeof d);
      // The memset above leaves the last byte zero, and copying one byte less than the array keeps
      // that terminator even for a face name that fills it.
      std::strncpy(d.szFace, r.szFace, sizeof d.szFace - 1);
      d.nWidth = r.nWidth, d.nHeight = r.nHeight, d.nSpaceX = r.nSpaceX, d.nSpaceY = r.nSpaceY, d.nColor = r.nColor;
      d.nFramePic = r.nFramePic, d.nFrameWidth = r.nFrameWidth, d.nFrameColor = r.nFrameColor;
      d.nSymbolPic = r.nSymbolPic, d.nCache = r.nCache;
      g_DigitSheetDefs[i].Set("", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
  }
} s_FontTablesInit;

// The 256 full-width characters an atlas starts with.
const char kFullSeed[] =
    "０１２３４５６７８９ー～、。．！？「」（）・…※→↑↓←＋－＝○●×ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
    "まみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉっゃゅょアイウエオ"
    "カキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダヂヅデト"
    "バビブベボヴパピプペポァィゥェォッャュョ□■☆★％＆＜＞：";

const unsigned char kFullSpace[2] = {0x81, 0x40};

bool IsFullSpace(const char *p) { return (unsigned char)p[0] == kFullSpace[0] && (unsigned char)p[1] == kFullSpace[1]; }

bool IsSymbolLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// A surface is backed either by a Direct3D texture (lpDT) or by a DirectDraw surface (lpDDHolder).
// Either one counts, so the same test serves both paths.
bool HasSurfaceData(const DDSURFACEDATA *lpSD) {
  return lpSD && ((lpSD->lpDT && lpSD->lpDT->lpSurface) || (lpSD->lpDDHolder && lpSD->lpDDHolder->lpSurface));
}

// Tells Draw whether text can be rendered straight onto the surface or has to go through Work
// first.
bool IsRenderTarget(const DDSURFACEDATA *lpSD) { return lpSD && lpSD->lpDT && lpSD->lpDT->bRenderTarget; }

}  // namespace

// ---------------------------------------------------------------- FastFont

FastFont::FastFont(int nKind, int nCellWidth, int nCellHeight, int nColumns, int nRows)
    : m_nKind(nKind), m_nCellWidth(nCellWidth), m_nCellHeight(nCellHeight), m_nColumns(nColumns), m_nRows(nRows),
      m_nCapacity(nColumns * nRows), m_nCount(0), m_SD{} {
  // The result is not tested here. Font::Create checks m_SD with HasSurfaceData after building
  // both atlases.
  DDCreateSurface(&m_SD, nColumns * nCellWidth, nRows * nCellHeight, 1, 0, 0, 0, 0);
}

FastFont::~FastFont() { DDReleaseSurface(&m_SD); }

// Registers a code and gives it the next cell, but draws nothing: the caller must render the cell
// before using it. No search for duplicates is made, so look the code up with DrawGlyph first.
// Returns 0 when the atlas is full. With 32 columns of 16 by 16 cells, glyph 33 gets column 1, row
// 1, so its cell starts at (16, 16).
int FastFont::AddGlyph(const char *code) {
  if (m_nCount >= m_nCapacity) return 0;
  FASTGLYPH g{};
  g.szCode[0] = code[0];
  g.szCode[1] = code[1];
  g.nCell = m_nCount;
  g.nCellX = (m_nCount % m_nColumns) * m_nCellWidth;
  g.nCellY = (m_nCount / m_nColumns) * m_nCellHeight;
  m_Glyphs.push_back(g);
  ++m_nCount;
  return 1;
}

void FastFont::DrawCell(DDSURFACEDATA *lpDst, int x, int y, char c, DWORD dwFlags) {
  // The cast keeps codes from 0x80 up from turning into negative cells. No lookup is needed
  // because the code itself is the cell number: 'A' is 65, so with 16 columns it lies in column 1,
  // row 4, where RenderHalf put it.
  const int code = (unsigned char)c;
  DDBlt(lpDst, x, y, m_nCellWidth, m_nCellHeight, &m_SD, (code % m_nColumns) * m_nCellWidth,
        (code / m_nColumns) * m_nCellHeight, dwFlags);
}

// Searches the glyphs in order of registration. A return of 0 means the code has no cell yet,
// which is DrawRun's cue to add one.
int FastFont::DrawGlyph(DDSURFACEDATA *lpDst, int x, int y, const char *code, DWORD dwFlags) {
  for (const FASTGLYPH &g : m_Glyphs)
    if (g.szCode[0] == code[0] && g.szCode[1] == code[1]) {
      DDBlt(lpDst, x, y, m_nCellWidth, m_nCellHeight, &m_SD, g.nCellX, g.nCellY, dwFlags);
      return 1;
    }
  return 0;
}

// ---------------------------------------------------------------- Font

Font::Font()
    : m_nID(0), m_hFont(nullptr), lpFont(nullptr), m_lpSprite(nullptr), m_lpszFace(nullptr), m_nWidth(0), m_nHeight(0),
      m_nSpaceX(0), m_nSpaceY(0), m_nColor(0), m_dwColor(0), m_bCenter(0), Work{}, m_lpFrameSD(nullptr),
      m_nFrameWidth(0), m_nFrameColor(0), m_lpSymbolSD(nullptr), m_bSymbol(0), m_nCache(0),
      m_lpFastFont_Half(nullptr), m_lpFastFont_FullAdd(nullptr) {}

Font::~Font() {
  Release();
  g_FontList.remove(this);
}

// Each pointer is nulled after it is given back, so a second call, such as the destructor's after
// an explicit shutdown, finds nothing to free. With the atlases null, IsCached turns false. The
// font stays in g_FontList until it is destroyed.
void Font::Release() {
  if (lpFont) lpFont->Release();
  if (m_lpSprite) m_lpSprite->Release();
  lpFont = nullptr;
  m_lpSprite = nullptr;
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = nullptr;
  delete m_lpFastFont_Half;
  delete m_lpFastFont_FullAdd;
  m_lpFastFont_Half = m_lpFastFont_FullAdd = nullptr;
  DDReleaseSurface(&Work);
}

// May be called again on a live font: the device font, sprite and atlases are replaced, while a
// Work surface that already has data is kept. A failed device font is reported but does not stop
// the rest, and shows up in the return value.
bool Font::Create(const char *face, int width, int height, int spaceX, int spaceY, int color, DDSURFACEDATA *frameSD,
                  int frameWidth, int frameColor, DDSURFACEDATA *symbolSD, int cache) {
  m_nWidth = width, m_nHeight = height, m_nSpaceX = spaceX, m_nSpaceY = spaceY, m_nColor = color;
  // Only the pointer is stored, so the caller's string has to outlive its use through this member.
  if (lpDTCon) m_lpszFace = face;
  if (g_Bpp) {
    const PALETTEENTRY e = g_Palette[color & 255];
    if (lpDTCon) {
      // Direct3D takes ARGB, and the top byte makes the text fully opaque.
      m_dwColor = 0xFF000000u | (DWORD)e.peRed << 16 | (DWORD)e.peGreen << 8 | e.peBlue;
    } else if (g_Bpp == 16) {
      const PIXELFORMATINFO &f = g_PixelFormat;
      const DWORD r = f.nRMax ? e.peRed * 255u / f.nRMax : 0, g = f.nGMax ? e.peGreen * 255u / f.nGMax : 0,
                  b = f.nBMax ? e.peBlue * 255u / f.nBMax : 0;
      m_dwColor = r | g << 8 | b << 16;
    } else {
      // This is GDI's COLORREF order, with red in the low byte, as SetTextColor expects.
      m_dwColor = (DWORD)e.peRed | (DWORD)e.peGreen << 8 | (DWORD)e.peBlue << 16;
    }
  }
  m_lpFrameSD = frameSD, m_nFrameWidth = frameWidth, m_nFrameColor = frameColor;
  m_lpSymbolSD = symbolSD;
  // Set from the pointer alone. Whether the picture really holds a surface is tested at each draw.
  m_bSymbol = symbolSD != nullptr;

  bool ok = true;
  if (lpDTCon) {
    if (lpFont) lpFont->Release();
    if (m_lpSprite) m_lpSprite->Release();
    lpFont = nullptr, m_lpSprite = nullptr;
    D3DXFONT_DESC desc{};
    desc.Height = height;
    // The width argument has no effect on this path; it is passed on only to CreateFontA below.
    desc.Width = 0;
    desc.Weight = FW_NORMAL;
    desc.MipLevels = 0;
    desc.Italic = FALSE;
    desc.CharSet = SHIFTJIS_CHARSET;
    // The face keeps its terminator within the 32 bytes.
    const size_t n = SJISCutLength(face ? face : "", sizeof desc.FaceName - 1);
    std::memcpy(desc.FaceName, face ? face : "", n);
    desc.FaceName[n] = 0;
    // A null lpFont makes DrawChar return early, so a font that failed here draws no device text.
    if (FAILED(D3DXCreateFontIndirect(lpDevice, &desc, &lpFont))) lpFont = nullptr, ok = false;
    if (FAILED(D3DXCreateSprite(lpDevice, &m_lpSprite))) m_lpSprite = nullptr, ok = false;
  } else {
    if (m_hFont) DeleteObject(m_hFont);
    m_hFont = CreateFontA(height, width, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face ? face : "");
    if (!m_hFont) ok = false;
  }
  if (!ok) ReportEC("Font::Create Err %s %d", face ? face : "", height);

  // Work is as large as the back buffer. It collects text that cannot be rendered directly onto
  // its destination.
  if (!HasSurfaceData(&Work) &&
      !DDCreateSurface(&Work, g_BackBuffer.nWidth, g_BackBuffer.nHeight, 1, 0, 0, 0, 0)) {
    ECLog("DDCreateSurface Font::Work");
    RequestMainWindowClose();
    return false;
  }
  static UINT s_nD3DFontCount;  // the Direct3D context keeps no font counter of its own
  if (lpDTCon) m_nID = s_nD3DFontCount++;
  else if (g_DDContext) m_nID = (UINT)g_DDContext->nFontCount++;
  // A repeated Create must not enter the font twice.
  if (std::find(g_FontList.begin(), g_FontList.end(), this) == g_FontList.end()) g_FontList.push_back(this);

  m_nCache = cache;
  delete m_lpFastFont_Half;
  delete m_lpFastFont_FullAdd;
  m_lpFastFont_Half = m_lpFastFont_FullAdd = nullptr;
  // Without atlases, DrawRun sends each visible character through DrawChar.
  if (cache == 0) return ok;
  // This has to come before the divisions by spaceX and spaceY below.
  if (m_nSpaceX == 0 || m_nSpaceY == 0) {
    ECLog("※フォントクラスで文字間が未設定！");
    return ok;
  }
  // A 16 by 16 grid has one cell for each of the 256 byte values.
  m_lpFastFont_Half = new FastFont(0, spaceX, spaceY, 16, 16);
  int columns, rows;
  if (lpDTCon) {
    // Keeps the atlas within 1024 pixels each way and 32 cells a side. Cells of 10 by 10 give 1024
    // / 10 = 102, cut to 32, so the atlas has room for 1024 glyphs.
    columns = std::min(1024 / spaceX, 32), rows = std::min(1024 / spaceY, 32);
  } else {
    // On this path the atlas text is first laid out in Work, which has the back buffer's size, so
    // the grid is limited to what fits there.
    columns = std::min(g_BackBuffer.nWidth / spaceX, 32), rows = std::min(g_BackBuffer.nHeight / spaceY, 30);
  }
  // At least one column and row remain even for cells larger than the limit; AddGlyph and
  // RenderFullAdd divide by the column count.
  m_lpFastFont_FullAdd = new FastFont(1, spaceX, spaceY, std::max(columns, 1), std::max(rows, 1));
  if (!HasSurfaceData(&m_lpFastFont_Half->m_SD) || !HasSurfaceData(&m_lpFastFont_FullAdd->m_SD)) {
    ECLog(HasSurfaceData(&m_lpFastFont_Half->m_SD) ? "m_lpFastFont_FullAdd Err" : "m_lpFastFont_Half Err");
    RequestMainWindowClose();
    delete m_lpFastFont_Half;
    delete m_lpFastFont_FullAdd;
    m_lpFastFont_Half = m_lpFastFont_FullAdd = nullptr;
    return false;
  }
  // The atlases are drawn with this font's own device font and through Draw, so the device font,
  // Work and m_nCache must be in place by now.
  RenderHalf();
  RenderFullAdd(0);
  return ok;
}

// Renders text with the ordinary Draw, whose cell advance equals the atlas cell size, so
// characters land exactly on cells. Caching is switched off meanwhile, or Draw would read from the
// atlas being filled. Symbols are switched off too, so that lower-case letters enter the atlas as
// letters. Both settings are put back afterwards.
void Font::RenderIntoAtlas(FastFont *lpAtlas, const char *text) {
  const int cache = m_nCache, symbol = m_bSymbol;
  m_nCache = 0, m_bSymbol = 0;
  DDFillRect(&lpAtlas->m_SD, 0, 0, lpAtlas->m_SD.nWidth, lpAtlas->m_SD.nHeight, 0);
  Draw(&lpAtlas->m_SD, 0, 0, text, 0);
  m_nCache = cache, m_bSymbol = symbol;
}

void Font::RenderHalf() {
  if (!m_lpFastFont_Half) return;
  // The first newline leaves row 0 blank, since codes 0 to 15 are control codes. Row r then starts
  // with code r * 16, which matches the cell DrawCell computes.
  std::string text = "\n";
  for (int r = 1; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) text += (char)(r * 16 + c);
    text += '\n';
  }
  RenderIntoAtlas(m_lpFastFont_Half, text.c_str());
}

// With bFromList zero the seed characters are registered first, which suits a fresh atlas. With it
// set, the glyphs already registered are redrawn in their old cells, so those learned while
// drawing survive a lost surface.
void Font::RenderFullAdd(BOOL bFromList) {
  FastFont *a = m_lpFastFont_FullAdd;
  if (!a) return;
  // The seed is read two bytes at a time, so the literal has to reach the program as two-byte
  // Shift_JIS codes.
  if (!bFromList)
    for (const char *p = kFullSeed; p[0] && p[1]; p += 2)
      if (!a->AddGlyph(p)) break;
  std::string text;
  int n = 0;
  for (const FASTGLYPH &g : a->m_Glyphs) {
    text += g.szCode[0];
    text += g.szCode[1];
    // The break after each full row mirrors AddGlyph's column and row arithmetic, so glyph n is
    // drawn in cell n.
    if (++n % a->m_nColumns == 0) text += '\n';
  }
  RenderIntoAtlas(a, text.c_str());
}

// Draws a glyph just registered into its atlas cell, as the full render would.
void Font::RenderGlyphCell(const FASTGLYPH &glyph) {
  FastFont *a = m_lpFastFont_FullAdd;
  if (lpDTCon) {
    // m_nCache is non-zero here, so DrawChar sets the render target and opens a sprite batch of
    // its own.
    DrawChar(&a->m_SD, nullptr, glyph.nCellX, glyph.nCellY, glyph.szCode, 2);
    return;
  }
  if (!a->m_SD.lpDDHolder || !a->m_SD.lpDDHolder->lpSurface) return;
  // In 8-bit mode the font's palette entry gets the g_Palette colour that m_dwColor was built from
  // while GDI draws. The g_ScreenPalette colour goes back in afterwards.
  if (g_Bpp == 8 && g_DDPalette) g_DDPalette->SetEntries(0, (DWORD)(m_nColor & 255), 1, &g_Palette[m_nColor & 255]);
  HDC dc = nullptr;
  if (SUCCEEDED(a->m_SD.lpDDHolder->lpSurface->GetDC(&dc))) {
    HGDIOBJ old = SelectObject(dc, m_hFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_dwColor);
    DrawChar(nullptr, dc, glyph.nCellX, glyph.nCellY, glyph.szCode, 2);
    SelectObject(dc, old);
    a->m_SD.lpDDHolder->lpSurface->ReleaseDC(dc);
  }
  if (g_Bpp == 8 && g_DDPalette)
    g_DDPalette->SetEntries(0, (DWORD)(m_nColor & 255), 1, &g_ScreenPalette[m_nColor & 255]);
}

// The width is that of the widest line and the height counts lines, both in cells. Null or empty
// text gives width 0 and one line of height, and a trailing newline adds a line. Three lines with
// a widest count of 4 in 10 by 10 cells measure 40 by 30.
void Font::GetTextSize(int out[2], const char *text) {
  int widest = 0, lines = 0;
  const char *p = text ? text : "";
  while (true) {
    const char *end = std::strchr(p, '\n');
    const size_t len = end ? (size_t)(end - p) : std::strlen(p);
    char line[512];
    // A line longer than the buffer is measured on its first 511 bytes at most.
    const size_t n = SJISCutLength(p, std::min(len, sizeof line - 1));
    std::memcpy(line, p, n);
    line[n] = 0;
    widest = std::max(widest, GetCharCount(line));
    ++lines;
    if (!end) break;
    p = end + 1;
  }
  out[0] = widest * m_nSpaceX;
  out[1] = lines * m_nSpaceY;
}

void Font::Draw(DDSURFACEDATA *lpDst, int x, int y, const char *text, int bNoSymbol) {
  if (!lpDst || !text) return;
  const int bSymbol = bNoSymbol ? 0 : m_bSymbol;
  const bool bCached = IsCached();
  if (lpDTCon) {
    DDRedirectAlt(&lpDst);
    DDRedirectVirBack(&lpDst);
    // Tested after the redirections, because they can replace lpDst.
    if (!HasSurfaceData(lpDst)) return;
    auto run = [&](DDSURFACEDATA *lpTarget, int wx, int wy) {
      bool bBegun = false;
      // One scene, target and sprite batch span the whole run when the font is uncached. With
      // atlases in use, DrawChar opens a batch for each character it has to render instead.
      if (!bCached && DDBeginScene() && DDSetRenderTarget(0, lpTarget) && m_lpSprite)
        bBegun = SUCCEEDED(m_lpSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
      // Two places are passed: device-font characters go to lpTarget at (wx, wy), atlas glyphs go
      // directly to lpDst at (x, y).
      DrawRun(lpTarget, nullptr, wx, wy, lpDst, x, y, text, bSymbol);
      // Ending the batch flushes the queued text, which must happen while lpTarget is still the
      // render target.
      if (bBegun) m_lpSprite->End();
      DrawSymbols(lpTarget, wx, wy, text, bSymbol);
      if (!bCached) DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
    };
    // A surface that is no render target cannot take device text, so the text is built in a
    // cleared part of Work and blitted over.
    if (IsRenderTarget(lpDst)) {
      run(lpDst, x, y);
    } else {
      int size[2];
      GetTextSize(size, text);
      DDFillRect(&Work, 0, 0, size[0], size[1], 0);
      run(&Work, 0, 0);
      DDBlt(lpDst, x, y, size[0], size[1], &Work, 0, 0, 1);
    }
    return;
  }
  if (!HasSurfaceData(lpDst) || !HasSurfaceData(&Work)) return;
  int size[2];
  GetTextSize(size, text);
  DDFillRect(&Work, 0, 0, size[0], size[1], 0);
  HDC dc = nullptr;
  if (SUCCEEDED(Work.lpDDHolder->lpSurface->GetDC(&dc))) {
    HGDIOBJ old = SelectObject(dc, m_hFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_dwColor);
    DrawRun(&Work, dc, 0, 0, lpDst, x, y, text, bSymbol);
    // The old font goes back before the DC is released, so that m_hFont is not left selected and
    // can be deleted later.
    SelectObject(dc, old);
    Work.lpDDHolder->lpSurface->ReleaseDC(dc);
  }
  DDBlt(lpDst, x, y, size[0], size[1], &Work, 0, 0, 1);
  // Symbols are blits, so they go straight to the destination once the DC on Work has been
  // released.
  DrawSymbols(lpDst, x, y, text, bSymbol);
}

// Walks the text one cell at a time. Two-byte and one-byte characters both advance by m_nSpaceX,
// and a newline returns to the left edge one m_nSpaceY lower. In 10 by 10 cells, "AB\nC" puts B at
// (10, 0) and C at (0, 10).
void Font::DrawRun(DDSURFACEDATA *lpWork, HDC hdc, int wx, int wy, DDSURFACEDATA *lpDst, int x, int y, const char *text,
                   int bSymbol) {
  const bool bCached = IsCached();
  // Lower-case letters leave a gap for DrawSymbols only if there is a picture to fill it;
  // otherwise they are drawn as text.
  const bool bSymbolPicture = bSymbol && HasSurfaceData(m_lpSymbolSD);
  DDBeginSprite(1);
  int cx = 0, cy = 0;
  for (const char *p = text; *p;) {
    if (IsSJISPair(p)) {
      // A full-width space advances the pen without a lookup, so it takes up no atlas cell.
      if (!IsFullSpace(p)) {
        if (!bCached) {
          DrawChar(lpWork, hdc, wx + cx, wy + cy, p, 2);
        } else if (!m_lpFastFont_FullAdd->DrawGlyph(lpDst, x + cx, y + cy, p, 1)) {
          if (m_lpFastFont_FullAdd->AddGlyph(p)) {
            // Draws already queued must reach the screen before the atlas changes.
            DDEndSprite();
            // AddGlyph appends to the list, so back() is the glyph just registered.
            RenderGlyphCell(m_lpFastFont_FullAdd->m_Glyphs.back());
            DDBeginSprite(1);
            m_lpFastFont_FullAdd->DrawGlyph(lpDst, x + cx, y + cy, p, 1);
          } else {
            // The atlas is full, so this character is rendered with the device font at each
            // appearance.
            DrawChar(lpWork, hdc, wx + cx, wy + cy, p, 2);
          }
        }
      }
      cx += m_nSpaceX;
      p += 2;
      continue;
    }
    const unsigned char c = (unsigned char)*p;
    if (c == '\n') {
      cx = 0;
      cy += m_nSpaceY;
    } else if (c == ' ' || (bSymbolPicture && IsSymbolLetter(c))) {
      cx += m_nSpaceX;
    } else {
      if (bCached && lpDst)
        m_lpFastFont_Half->DrawCell(lpDst, x + cx, y + cy, (char)c, 1);
      else
        DrawChar(lpWork, hdc, wx + cx, wy + cy, p, 1);
      cx += m_nSpaceX;
    }
    ++p;
  }
  DDEndSprite();
}

void Font::DrawChar(DDSURFACEDATA *lpTarget, HDC hdc, int x, int y, const char *ch, int nBytes) {
  int px, py;
  if (!m_bCenter) {
    // Uncentred half-width characters are nudged inside the cell, full-width ones are not. A 16 by
    // 16 cell shifts them by 2 across and 1 - 1 = 0 down, a 10 by 10 cell by 1 across and 0 - 1 =
    // -1 down.
    px = nBytes == 1 ? x + (m_nSpaceX >> 3) : x;
    py = nBytes == 1 ? y + (m_nSpaceY >> 4) - 1 : y;
  } else {
    int w = 0, h = 0;
    if (lpDTCon) {
      RECT rc{0, 0, 0, 0};
      if (lpFont) lpFont->DrawTextA(m_lpSprite, ch, nBytes, &rc, DT_CALCRECT, m_dwColor);
      w = rc.right - rc.left, h = rc.bottom - rc.top;
    } else {
      SIZE sz{0, 0};
      if (hdc) GetTextExtentPoint32A(hdc, ch, nBytes, &sz);
      w = sz.cx, h = sz.cy;
    }
    // Half the cell less half the measured glyph: 8 pixels wide in a 16-pixel cell starts at x + 8
    // - 4 = x + 4.
    px = x + (m_nSpaceX >> 1) - (w >> 1);
    py = y + (m_nSpaceY >> 1) - (h >> 1);
  }
  if (!lpDTCon) {
    if (hdc) TextOutA(hdc, px, py, ch, nBytes);
    return;
  }
  if (!lpFont) return;
  // With m_nCache zero, Draw has already opened a batch around the whole run, so none is opened
  // here.
  const bool bWrap = m_nCache != 0 && lpTarget;
  bool bBegun = false;
  if (bWrap) {
    if (!DDBeginScene() || !DDSetRenderTarget(0, lpTarget)) return;
    bBegun = m_lpSprite && SUCCEEDED(m_lpSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
  }
  // The rectangle is empty and gives only the position; DT_NOCLIP lets the text extend beyond it.
  RECT rc{px, py, px, py};
  lpFont->DrawTextA(m_lpSprite, ch, nBytes, &rc, DT_NOCLIP, m_dwColor);
  if (bBegun) m_lpSprite->End();
  if (bWrap) DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
}

// Repeats DrawRun's cell walk so that the pictures fall into the gaps left there. The picture
// holds the letters side by side in one row of cells: with 16-pixel cells, 'c' is read from x =
// 32.
void Font::DrawSymbols(DDSURFACEDATA *lpDst, int x, int y, const char *text, int bSymbol) {
  if (!bSymbol || !m_bSymbol || !HasSurfaceData(m_lpSymbolSD) || m_nSpaceX == 0) return;
  DDBeginSprite(0);
  int cx = 0, cy = 0;
  for (const char *p = text; *p;) {
    // Pairs are skipped whole, because the second byte of a Shift_JIS character can itself lie
    // between 'a' and 'z'.
    if (IsSJISPair(p)) {
      cx += m_nSpaceX;
      p += 2;
      continue;
    }
    const unsigned char c = (unsigned char)*p++;
    if (c == '\n') {
      cx = 0;
      cy += m_nSpaceY;
      continue;
    }
    if (IsSymbolLetter(c))
      DDBlt(lpDst, x + cx, y + cy, m_nSpaceX, m_nSpaceY, m_lpSymbolSD, m_nSpaceX * (c - 'a'), 0, 1);
    cx += m_nSpaceX;
  }
  DDEndSprite();
}

void Font::Printf(DDSURFACEDATA *lpDst, int x, int y, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = StrFormatV(256, format, ap);
  va_end(ap);
  Draw(lpDst, x, y, text.c_str(), 0);
}

// A coordinate of 10000 asks for centring against the size of the frame picture. A picture 640
// wide and a box 200 wide give x = 320 - 100 = 220. Without a frame picture the coordinates stay
// as given.
void Font::CenterBox(int &x, int &y, int w, int h) const {
  if (!m_lpFrameSD) return;
  if (x == 10000) x = (m_lpFrameSD->nWidth >> 1) - (w >> 1);
  if (y == 10000) y = (m_lpFrameSD->nHeight >> 1) - (h >> 1);
}

void Font::DrawBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h) {
  CenterBox(x, y, w, h);
  DDDrawFramedPicture(lpDst, x, y, w, h, m_lpFrameSD, m_nFrameWidth, (DWORD)m_nFrameColor);
}

void Font::DrawTextBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *text, int margin) {
  if (w == 0 || h == 0) {
    int size[2];
    GetTextSize(size, text);
    // The margin is added once, on the left: four 10-pixel cells with a margin of 8 make a box 48
    // wide. The size must be final before CenterBox uses it.
    if (w == 0) w = margin + size[0];
    if (h == 0) h = size[1];
  }
  CenterBox(x, y, w, h);
  DDDrawFramedPicture(lpDst, x, y, w, h, m_lpFrameSD, m_nFrameWidth, (DWORD)m_nFrameColor);
  Draw(lpDst, x + margin, y, text, 0);
}

void Font::DrawInBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *text, int margin) {
  DrawTextBox(lpDst, x, y, w, h, text, margin);
}

// Works like DrawTextBox without a margin, on formatted text. The result is 1 in every case.
int Font::PrintfBox(DDSURFACEDATA *lpDst, int x, int y, int w, int h, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = StrFormatV(512, format, ap);
  va_end(ap);
  if (w == 0 || h == 0) {
    int size[2];
    GetTextSize(size, text.c_str());
    if (w == 0) w = size[0];
    if (h == 0) h = size[1];
  }
  CenterBox(x, y, w, h);
  DDDrawFramedPicture(lpDst, x, y, w, h, m_lpFrameSD, m_nFrameWidth, (DWORD)m_nFrameColor);
  Draw(lpDst, x, y, text.c_str(), 0);
  return 1;
}

void Font::Restore() {
  FastFont *atlases[2] = {m_lpFastFont_Half, m_lpFastFont_FullAdd};
  if (lpDTCon) {
    // Only atlases marked lost are redrawn, and the mark is cleared once that is done. Work needs
    // no redraw, since Draw clears the area it uses each time.
    for (FastFont *a : atlases)
      if (a && a->m_SD.bLost) {
        if (a == m_lpFastFont_Half) RenderHalf();
        else RenderFullAdd(1);
        a->m_SD.bLost = 0;
      }
    return;
  }
  auto restoreLost = [](DDSURFACEDATA &sd) {
    if (sd.lpDDHolder && sd.lpDDHolder->lpSurface && sd.lpDDHolder->lpSurface->IsLost() == DDERR_SURFACELOST)
      sd.lpDDHolder->lpSurface->Restore();
  };
  // Work comes first because redrawing the atlases passes through it. Restoring a DirectDraw
  // surface brings back its memory but not its pixels, so both atlases are rendered again.
  restoreLost(Work);
  for (FastFont *a : atlases)
    if (a) {
      restoreLost(a->m_SD);
      if (a == m_lpFastFont_Half) RenderHalf();
      else RenderFullAdd(1);
    }
}

int DDCreateFonts(Font *fonts, const FONTDESC *descs, int count) {
  // An index outside the surface table becomes null, which Create takes as no frame or no symbol
  // picture.
  auto surface = [](int n) { return n >= 0 && n < SURFACE_COUNT ? &g_Surfaces[n] : nullptr; };
  int result = 1;
  for (int i = 0; i < count; ++i) {
    const FONTDESC &d = descs[i];
    if (!fonts[i].Create(d.szFace, d.nWidth, d.nHeight, d.nSpaceX, d.nSpaceY, d.nColor, surface(d.nFramePic),
                         d.nFrameWidth, d.nFrameColor, surface(d.nSymbolPic), d.nCache))
      result = 0;
  }
  return result;
}

// A sheet is ten cells wide and one high, 160 by 16 for 16-pixel cells. The fonts must have been
// created first, as the digits are drawn with them at once.
int DDCreateDigitSheets(DDSURFACEDATA *sheets, const DDSURFACEDEF *defs, int count, Font *fonts, const FONTDESC *descs) {
  int result = 1;
  for (int i = 0; i < count; ++i) {
    const DDSURFACEDEF &d = defs[i];
    if (!DDCreateSurface(&sheets[i], descs[i].nSpaceX * 10, descs[i].nSpaceY, d.bColorKey, d.nMemory, d.nMemType,
                         d.bNoTexture, 0)) {
      ReportEC("DDCreateDigitSheets Err %d", i);
      result = 0;
      continue;
    }
    DDDrawDigitSheet(&sheets[i], &fonts[i]);
  }
  return result;
}

// Digit n ends up at x = n * m_nSpaceX, so a number can be composed by blitting cells.
void DDDrawDigitSheet(DDSURFACEDATA *sheet, Font *font) {
  if (!sheet || !font) return;
  DDFill(sheet, 0);
  font->Draw(sheet, 0, 0, "0123456789", 0);
}

// Counts bytes, not characters, up to the newline or the end; a two-byte character counts as 2.
int GetLineLength(const char *text) {
  int n = 0;
  while (text[n] && text[n] != '\n') ++n;
  return n;
}
