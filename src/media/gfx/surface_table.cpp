// The fixed table of game surfaces: the program-wide names of the system
// bitmaps. Drawing code addresses entry n of g_Surfaces; g_SurfaceDefs says how
// entry n is made. Rows with an alternate own no texture under Direct3D and are
// drawn through the row named in the last column.
#include "media/gfx/dd.h"

DDSURFACEDATA g_Surfaces[SURFACE_COUNT];
DDSURFACEDEF g_SurfaceDefs[SURFACE_COUNT];

namespace {

struct SurfaceRow {
  const char *szFile;  // "E": an off-screen surface of the given size
  int bColorKey, nMemory, nMemType, bNoTexture, bMissingOk, nMirrorWidth, nOffWidth, nOffHeight;
  int nAlt;  // alternate row under Direct3D, -1 none
};

const SurfaceRow kSurfaceRows[SURFACE_COUNT] = {
    // file                    key mem type notex missing mirror offW offH alt     row
    {"bmp\\plt\\Palette.bmp",   0, 1, 0, 0, 0,  0,    0,    0, -1},  //  0
    {"bmp\\Debug.bmp",          1, 0, 0, 0, 0,  0,    0,    0, -1},  //  1
    {"bmp\\Block.bmp",          1, 0, 0, 0, 0,  0,    0,    0, -1},  //  2
    {"bmp\\Block.bmp",          1, 1, 0, 1, 0,  0,    0,    0,  2},  //  3
    {"bmp\\Character1.bmp",     1, 0, 0, 0, 0,  0,    0,    0, -1},  //  4
    {"bmp\\Character1.bmp",     1, 0, 0, 1, 0, 32,    0,    0,  4},  //  5
    {"bmp\\Character2.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  //  6
    {"bmp\\Character2.bmp",     1, 0, 0, 1, 1, 32,    0,    0,  6},  //  7
    {"bmp\\Character3.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  //  8
    {"bmp\\Character3.bmp",     1, 0, 0, 1, 1, 32,    0,    0,  8},  //  9
    {"bmp\\Character4.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  // 10
    {"bmp\\Character4.bmp",     1, 0, 0, 1, 1, 32,    0,    0, 10},  // 11
    {"bmp\\Character5.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  // 12
    {"bmp\\Character5.bmp",     1, 0, 0, 1, 1, 32,    0,    0, 12},  // 13
    {"bmp\\Character6.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  // 14
    {"bmp\\Character6.bmp",     1, 0, 0, 1, 1, 32,    0,    0, 14},  // 15
    {"bmp\\Character7.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  // 16
    {"bmp\\Character7.bmp",     1, 0, 0, 1, 1, 32,    0,    0, 16},  // 17
    {"bmp\\Character8.bmp",     1, 0, 0, 0, 1,  0,    0,    0, -1},  // 18
    {"bmp\\Character8.bmp",     1, 0, 0, 1, 1, 32,    0,    0, 18},  // 19
    {"bmp\\Shot.bmp",           1, 0, 0, 0, 0,  0,    0,    0, -1},  // 20
    {"bmp\\Shot.bmp",           1, 0, 0, 1, 0, 16,    0,    0, 20},  // 21
    {"bmp\\Character1.bmp",     1, 1, 0, 1, 0,  0,    0,    0,  4},  // 22
    {"bmp\\Character1.bmp",     1, 1, 0, 1, 0, 32,    0,    0,  4},  // 23
    {"bmp\\Character2.bmp",     1, 1, 0, 1, 1,  0,    0,    0,  6},  // 24
    {"bmp\\Character2.bmp",     1, 1, 0, 1, 1, 32,    0,    0,  6},  // 25
    {"bmp\\Character3.bmp",     1, 1, 0, 1, 1,  0,    0,    0,  8},  // 26
    {"bmp\\Character3.bmp",     1, 1, 0, 1, 1, 32,    0,    0,  8},  // 27
    {"bmp\\Character4.bmp",     1, 1, 0, 1, 1,  0,    0,    0, 10},  // 28
    {"bmp\\Character4.bmp",     1, 1, 0, 1, 1, 32,    0,    0, 10},  // 29
    {"bmp\\Character5.bmp",     1, 1, 0, 1, 1,  0,    0,    0, 12},  // 30
    {"bmp\\Character5.bmp",     1, 1, 0, 1, 1, 32,    0,    0, 12},  // 31
    {"bmp\\Character6.bmp",     1, 1, 0, 1, 1,  0,    0,    0, 14},  // 32
    {"bmp\\Character6.bmp",     1, 1, 0, 1, 1, 32,    0,    0, 14},  // 33
    {"bmp\\Character7.bmp",     1, 1, 0, 1, 1,  0,    0,    0, 16},  // 34
    {"bmp\\Character7.bmp",     1, 1, 0, 1, 1, 32,    0,    0, 16},  // 35
    {"bmp\\Character8.bmp",     1, 1, 0, 1, 1,  0,    0,    0, 18},  // 36
    {"bmp\\Character8.bmp",     1, 1, 0, 1, 1, 32,    0,    0, 18},  // 37
    {"bmp\\Shot.bmp",           1, 1, 0, 1, 0,  0,    0,    0, 20},  // 38
    {"bmp\\Shot.bmp",           1, 1, 0, 1, 0, 16,    0,    0, 20},  // 39
    {"bmp\\Item.bmp",           1, 0, 0, 0, 0,  0,    0,    0, -1},  // 40
    {"bmp\\Item.bmp",           1, 1, 0, 1, 0,  0,    0,    0, 40},  // 41
    {"bmp\\Item_Mini.bmp",      1, 0, 0, 0, 0,  0,    0,    0, -1},  // 42
    {"bmp\\Mark.bmp",           1, 0, 0, 0, 0,  0,    0,    0, -1},  // 43
    {"bmp\\Mark.bmp",           1, 1, 0, 1, 0,  0,    0,    0, 43},  // 44
    {"bmp\\Window.bmp",         0, 0, 0, 0, 0,  0,    0,    0, -1},  // 45
    {"bmp\\StatusWindow.bmp",   1, 0, 0, 0, 0,  0,    0,    0, -1},  // 46
    {"bmp\\Title.bmp",          0, 0, 0, 0, 0,  0,    0,    0, -1},  // 47
    {"bmp\\GameMode.bmp",       1, 0, 0, 0, 1,  0,    0,    0, -1},  // 48
    {"bmp\\Accessory.bmp",      1, 0, 0, 0, 0,  0,    0,    0, -1},  // 49
    {"bmp\\Symbol.bmp",         1, 0, 0, 0, 0,  0,    0,    0, -1},  // 50
    {"bmp\\Word.bmp",           1, 0, 0, 0, 0,  0,    0,    0, -1},  // 51
    {"bmp\\WorldMapChip.bmp",   1, 0, 0, 0, 0,  0,    0,    0, -1},  // 52
    {"bmp\\WorldEvent.bmp",     1, 1, 0, 0, 0,  0,    0,    0, -1},  // 53
    {"bmp\\WorldBack.bmp",      0, 1, 0, 0, 1,  0,    0,    0, -1},  // 54
    {"背景その1.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 55
    {"背景その2.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 56
    {"背景その3.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 57
    {"背景その4.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 58
    {"背景その5.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 59
    {"背景その6.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 60
    {"背景その7.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 61
    {"背景その8.bmp",           1, 0, 0, 0, 1,  0,    0,    0, -1},  // 62
    {"E",                       1, 1, 0, 0, 0,  0,  256,  960, -1},  // 63
    {"E",                       1, 1, 0, 0, 0,  0,  256,  960, -1},  // 64
    {"E",                       1, 1, 0, 0, 0,  0,  640,  480, -1},  // 65
    {"E",                       0, 1, 0, 0, 0,  0,  640,  480, -1},  // 66
    {"E",                       1, 0, 0, 0, 0,  0,  640,  480, -1},  // 67
    {"E",                       1, 1, 0, 1, 0,  0,  640,  480, 67},  // 68
    {"E",                       1, 0, 2, 0, 0,  0, 1024, 1024, -1},  // 69
    {"E",                       1, 1, 1, 0, 0,  0, 1024, 1024, -1},  // 70
};

struct SurfaceDefsInit {
  SurfaceDefsInit() { InitSurfaceDefs(); }
} s_SurfaceDefsInit;

}  // namespace

void InitSurfaceDefs() {
  for (int i = 0; i < SURFACE_COUNT; ++i) {
    const SurfaceRow &r = kSurfaceRows[i];
    g_SurfaceDefs[i].Set(r.szFile, r.bColorKey, r.nMemory, r.nMemType, r.bNoTexture, 0, r.bMissingOk, r.nMirrorWidth, 0,
                         r.nOffWidth, r.nOffHeight);
  }
}

void SetAltSurfaces() {
  for (int i = 0; i < SURFACE_COUNT; ++i)
    if (kSurfaceRows[i].nAlt >= 0) g_Surfaces[i].lpAltSD = &g_Surfaces[kSurfaceRows[i].nAlt];
}
