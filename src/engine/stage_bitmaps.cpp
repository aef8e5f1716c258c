// The play screen's bitmaps: the fixed surfaces play draws from, the widened
// shot sheets, and the database's exclusive chara, sword and effect bitmaps.
#include "engine/stage_bitmaps.h"

#include <cstdio>

#include "core/report.h"
#include "data/database.h"
#include "data/stage_data.h"

// Fills three pairs of global vectors from database tables and prepares two sets of fixed
// surfaces, the background layers and the widened shot sheets. Each loader empties its pair, then
// for each row it handles appends a fixed-size group of blank surfaces with their definitions,
// creates them from file and links copies through lpAltSD. A surface and its definition share one
// index, so both vectors must grow and shrink together. The database must be filled before the
// loaders run, g_StageData before the background definitions are set, and surfaces 20, 21, 63 and
// 64 must exist before the shot sheets are built.
cVector<DDSURFACEDATA> g_CharaExcSurfaces;
cVector<DDSURFACEDEF> g_CharaExcSurfaceDefs;
cVector<DDSURFACEDATA> g_SwordSurfaces;
cVector<DDSURFACEDEF> g_SwordSurfaceDefs;
cVector<DDSURFACEDATA> g_EffectBmpSurfaces;
cVector<DDSURFACEDEF> g_EffectBmpSurfaceDefs;

// Every fixed surface but the debug font (made at start) and the title and
// world-map bitmaps, which belong to the other screens.
const int kPlaySurfaceIndices[65] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
    46, 48, 49, 50, 51, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70,
};
// Entry i belongs to background layer i; SetBackSurfaceDefs computes the same numbers as 55 + i,
// so the two must change together.
const int kBackSurfaceIndices[8] = {55, 56, 57, 58, 59, 60, 61, 62};

// The pointer goes straight into the vector, so it must not be kept across a reload or release of
// that vector.
DDSURFACEDATA *StageSurface(cVector<DDSURFACEDATA> &surfaces, int n) {
  return n >= 0 && n < (int)surfaces.size() ? &surfaces.At(n) : nullptr;
}

void SetBackSurfaceDefs() {
  for (int i = 0; i < 8; ++i) {
    DDSURFACEDEF &d = g_SurfaceDefs[55 + i];
    // Reset on each call, because the size check below may have changed it for an earlier stage's
    // picture.
    d.nMemory = 0;
    const char *file = "";
    // Slots past the stage's last layer and layers that are plain fills name no picture, yet their
    // definitions are still rewritten so that no earlier stage's file name remains.
    if (i < (int)g_StageData.m_Backs.size() && !g_StageData.m_Backs.At(i).m_bFill)
      file = g_StageData.m_Backs.At(i).m_strFile.c_str();
    std::snprintf(d.szFileName, sizeof d.szFileName, "%s", file);
    // A picture larger than the screen goes to system memory under DirectDraw.
    if (*file) DDCheckBitmapSize(&d.nMemory, file, 640, 480);
  }
}

void BuildShotSheets() {
  DDSURFACEDATA *wide[2] = {&g_Surfaces[63], &g_Surfaces[64]};
  DDSURFACEDATA *shot[2] = {&g_Surfaces[20], &g_Surfaces[21]};
  // The copies below touch only the middle of each slot, so this clear is what gives the 8-pixel
  // borders their value. Column 3, row 2, for example, is copied from (48, 32) to (104, 72) inside
  // the slot that starts at (96, 64).
  for (DDSURFACEDATA *sd : wide) DDFillRect(sd, 0, 0, sd->nWidth, sd->nHeight, 0);
  // Every 16 x 16 shot cell sits in the middle of a 32 x 32 slot.
  for (int c = 0; c < 30; ++c)
    for (int k = 0; k < 8; ++k)
      for (int f = 0; f < 2; ++f) DDBlt(wide[f], 32 * k + 8, 32 * c + 8, 16, 16, shot[f], 16 * k, 16 * c, 1);
}

namespace {

// The surfaces are released before the clear, while their elements can still be reached. The
// loaders store pointers between elements in lpAltSD, so nReserve must cover every element they
// will append; a reallocation midway would leave those pointers dangling.
void ReleaseVector(cVector<DDSURFACEDATA> &surfaces, cVector<DDSURFACEDEF> &defs, size_t nReserve) {
  DDReleaseSurfaceVector(surfaces);
  surfaces.clear();
  defs.clear();
  surfaces.reserve(nReserve);
  defs.reserve(nReserve);
}

// One surface of a group: a blank surface and its definition appended.
void AddDef(cVector<DDSURFACEDATA> &surfaces, cVector<DDSURFACEDEF> &defs, const std::string &file, int nMemory,
            int bNoTexture, int nMirror, int bMissingOk) {
  DDSURFACEDATA sd{};
  surfaces.push_back(sd);
  DDSURFACEDEF d{};
  d.Set(file.c_str(), 1, nMemory, 0, bNoTexture, 0, bMissingOk, nMirror, 0, 0, 0);
  defs.push_back(d);
}

// A failed load is logged and its element stays in the vector, so the groups after it keep their
// computed positions.
void CreateFrom(cVector<DDSURFACEDATA> &surfaces, cVector<DDSURFACEDEF> &defs, int n, const char *szWhat) {
  DDSURFACEDEF &d = defs.At(n);
  int code = DDCreateSurfaceFromFile(&surfaces.At(n), d.szFileName, 1, g_Bpp, d.nMemory, d.nMemType, d.bNoTexture,
                                     d.bPalIndex, d.nMirrorWidth, d.nMirrorHeight, 0);
  DDCheckSurfaceError(code);
  if (code != 0) ECLogF("%s %s 読み込み失敗！", szWhat, d.szFileName);
}

}  // namespace

void LoadCharaBitmaps() {
  cVector<cDbBmpCharaExc> &table = g_Database.m_BmpCharaExc;
  int n = (int)table.size();
  // Row 0 gets no surfaces, hence n - 1 groups of four. The test keeps an empty table from turning
  // -1 into a huge unsigned size.
  ReleaseVector(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, n > 1 ? 4 * (size_t)(n - 1) : 0);
  int d3d = lpDTCon ? 1 : 0;
  for (int e = 1; e < n; ++e) {
    const cDbBmpCharaExc &row = table.At(e);
    // Width of one cell for the mirrored copies: a big cell with scale 3 gives 96, a normal one
    // 32.
    int w = row.m_bBigCell ? row.m_nCellScale * 32 : 32;
    int base = (int)g_CharaExcSurfaces.size();
    AddDef(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, row.m_strFile, 0, 0, 0, 0);
    AddDef(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, row.m_strFile, 0, d3d, w, 0);
    AddDef(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, row.m_strFile, 1, d3d, 0, 0);
    AddDef(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, row.m_strFile, 1, d3d, w, 0);
    for (int k = 3; k >= 0; --k) CreateFrom(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, base + k, "専用bmp");
    // All three other surfaces, the right-facing ones included, refer to the left video surface.
    for (int k = 1; k <= 3; ++k) g_CharaExcSurfaces.At(base + k).lpAltSD = &g_CharaExcSurfaces.At(base);
  }
}

void LoadSwordBitmaps() {
  cVector<cDbSwordType> &table = g_Database.m_SwordType;
  int n = (int)table.size();
  // Row 0 counts here, unlike in the chara and effect tables, so the reserve is four for every
  // row.
  ReleaseVector(g_SwordSurfaces, g_SwordSurfaceDefs, 4 * (size_t)n);
  int d3d = lpDTCon ? 1 : 0;
  for (int e = 0; e < n; ++e) {
    const cDbSwordType &row = table.At(e);
    int base = (int)g_SwordSurfaces.size();
    AddDef(g_SwordSurfaces, g_SwordSurfaceDefs, row.m_strBmpLeft, 0, 0, 0, 0);
    AddDef(g_SwordSurfaces, g_SwordSurfaceDefs, row.m_strBmpRight, 0, 0, 0, 0);
    AddDef(g_SwordSurfaces, g_SwordSurfaceDefs, row.m_strBmpLeft, 1, d3d, 0, 0);
    AddDef(g_SwordSurfaces, g_SwordSurfaceDefs, row.m_strBmpRight, 1, d3d, 0, 0);
    for (int k = 3; k >= 0; --k) CreateFrom(g_SwordSurfaces, g_SwordSurfaceDefs, base + k, "ソード");
    // Each system copy is linked to the video surface made from the same file: 2 to 0 and 3 to 1
    // within the group.
    g_SwordSurfaces.At(base + 2).lpAltSD = &g_SwordSurfaces.At(base);
    g_SwordSurfaces.At(base + 3).lpAltSD = &g_SwordSurfaces.At(base + 1);
  }
}

void LoadEffectBitmaps() {
  cVector<cDbEffect> &table = g_Database.m_Effect;
  int n = (int)table.size();
  // Two surfaces per row from row 1 on; five rows reserve 8.
  ReleaseVector(g_EffectBmpSurfaces, g_EffectBmpSurfaceDefs, n > 1 ? 2 * (size_t)n - 2 : 0);
  int d3d = lpDTCon ? 1 : 0;
  for (int e = 1; e < n; ++e) {
    const cDbEffect &row = table.At(e);
    int base = (int)g_EffectBmpSurfaces.size();
    AddDef(g_EffectBmpSurfaces, g_EffectBmpSurfaceDefs, row.m_strFile, 0, 0, 0, 1);
    AddDef(g_EffectBmpSurfaces, g_EffectBmpSurfaceDefs, row.m_strFile, 1, d3d, 0, 1);
    for (int k = 1; k >= 0; --k) CreateFrom(g_EffectBmpSurfaces, g_EffectBmpSurfaceDefs, base + k, "エフェクト");
    g_EffectBmpSurfaces.At(base + 1).lpAltSD = &g_EffectBmpSurfaces.At(base);
  }
}

// Leaves all three pairs empty, after which StageSurface returns null for any index into them.
void ReleaseStageBitmaps() {
  ReleaseVector(g_CharaExcSurfaces, g_CharaExcSurfaceDefs, 0);
  ReleaseVector(g_SwordSurfaces, g_SwordSurfaceDefs, 0);
  ReleaseVector(g_EffectBmpSurfaces, g_EffectBmpSurfaceDefs, 0);
}
