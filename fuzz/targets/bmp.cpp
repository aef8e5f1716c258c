// A bitmap: the decoder on the bytes, then the file through the system bitmap loader.
#include "fuzz_target.h"
#include "platform/draw.h"
#include "platform/gdi.h"

QV_FUZZ_FILE("Picture.bmp") {
  HANDLE h = LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!h) return;
  DIBSECTION ds{};
  GetObjectA(h, sizeof ds, &ds);
  RGBQUAD table[256];
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)h);
  GetDIBColorTable(dc, 0, 256, table);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject((HGDIOBJ)h);
}
