/*
 * Tile, back-layer and screen-colour calls do nothing here; the surface lookup and the stretch
 * choice give real answers.
 */
#include "engine/play_draw_pending.h"

#include "app/shell/system_ini.h"

cVector<DDSURFACEDATA> g_EffectBmpSurfaces;
// With 3 surfaces, n of -1 or 3 gives null.
DDSURFACEDATA *StageSurface(cVector<DDSURFACEDATA> &surfaces, int n) {
  return n >= 0 && n < (int)surfaces.size() ? &surfaces[(size_t)n] : nullptr;
}
bool UseVideoStretch() { return !lpDTCon && g_SystemIni.DD_VideoStretch; }
void DrawTileCell(DDSURFACEDATA *, int, int, int, int, int) {}
void DrawBackLayers(DDSURFACEDATA *, int) {}
void SetScreenColor(const cEdFlowCmd &) {}
