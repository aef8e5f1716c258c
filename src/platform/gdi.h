// The GDI subset the graphics layer uses: device-independent bitmaps from .bmp files,
// memory and surface device contexts, bit block copies and text in Japanese fonts.
#pragma once

#include "platform/base.h"

struct RECT {
  LONG left, top, right, bottom;
};
struct SIZE {
  LONG cx, cy;
};

typedef DWORD COLORREF;

struct HINSTANCE__;
typedef HINSTANCE__ *HINSTANCE;
struct HDC__;
typedef HDC__ *HDC;
struct HGDIOBJ__;
typedef HGDIOBJ__ *HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HFONT;

struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue, rgbtGreen, rgbtRed;
};
struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;  // bytes of one row, a multiple of 4
  WORD bmPlanes;
  WORD bmBitsPixel;
  void *bmBits;  // the bottom row first (biHeight is always positive)
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
#define BI_RGB 0

// LoadImageA of a .bmp file. The DIB section keeps 8-bit (1-, 4- and 8-bit files, RLE
// expanded, with their colour table), 24-bit (24-bit files) or 32-bit pixels (16- and
// 32-bit files, bitfields applied, as blue, green, red, 0), stored bottom-up.
#define IMAGE_BITMAP 0
#define LR_LOADFROMFILE 0x0010
#define LR_CREATEDIBSECTION 0x2000
HANDLE LoadImageA(HINSTANCE hInst, const char *name, UINT type, int cx, int cy, UINT flags);
// BITMAP (sizeof(BITMAP)) or DIBSECTION (sizeof(DIBSECTION)) of a bitmap; bytes written or 0.
int GetObjectA(HANDLE h, int nSize, void *pOut);
BOOL DeleteObject(HGDIOBJ obj);

HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Entries of the colour table of the 8-bit DIB selected into the DC.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD *pColors);

// The window's DC: only its colour depth is asked.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
#define BITSPIXEL 12
int GetDeviceCaps(HDC hdc, int index);

#define SRCCOPY 0x00CC0020
BOOL BitBlt(HDC hdcDst, int x, int y, int w, int h, HDC hdcSrc, int sx, int sy, DWORD rop);
// Nearest-pixel scaling; a negative width or height on either side mirrors.
BOOL StretchBlt(HDC hdcDst, int x, int y, int w, int h, HDC hdcSrc, int sx, int sy, int sw, int sh,
                DWORD rop);

#define FW_NORMAL 400
#define SHIFTJIS_CHARSET 128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
// nHeight is the character cell height in pixels; nWidth 0 keeps the face's own aspect.
HFONT CreateFontA(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                  DWORD fdwItalic, DWORD fdwUnderline, DWORD fdwStrikeOut, DWORD fdwCharSet,
                  DWORD fdwOutputPrecision, DWORD fdwClipPrecision, DWORD fdwQuality,
                  DWORD fdwPitchAndFamily, const char *lpszFace);

#define TRANSPARENT 1
int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF color);
// Shift-JIS text, glyphs drawn without antialiasing in the text colour.
BOOL TextOutA(HDC hdc, int x, int y, const char *text, int len);
BOOL GetTextExtentPoint32A(HDC hdc, const char *text, int len, SIZE *pSize);
