#include "app/shell/init_game.h"

#include <cstdlib>
#include <cstring>

#include "core/default_data.h"
#include "core/err_box.h"
#include "core/record.h"
#include "core/report.h"
#include "core/system_info.h"
#include "core/tables.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/sound/sound_effects.h"

namespace {

bool LoadProject(HWND hWnd) {
  if (!CreateDefaultData(hWnd)) {
    ReportErrBox("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    return false;
  }
  if (!g_Database.LoadAll()) {
    ReportErrBox("データベースの読み込みに失敗…");
    return false;
  }
  g_Database.CopyReverseTables();
  MakeAnimePatternTable(g_AnimePatterns);
  MakeEffectPatternTable(g_EffectPatterns);
  MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
  MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
  if (!g_SystemData.LoadFile(g_PathTable[35])) {
    ReportErrBox("%s の読み込みに失敗…", g_PathTable[35]);
    return false;
  }
  return true;
}

bool StartGraphics(HWND hWnd, int bD3D, int nBpp, int bWindow) {
  bool ok = DDInit(bD3D, hWnd, 640, 480, nBpp, 0, bWindow, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT);
  if (!ok && bD3D) {
    DDUnInit();
    ok = DDInit(0, hWnd, 640, 480, nBpp, 0, bWindow, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT);
  }
  if (!ok) return false;
  if (lpDTCon) SetAltSurfaces();
  ReportDisplayInfo(1);
  if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName)) return false;
  std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
  if (!lpDTCon && g_Bpp == 8 && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_ScreenPalette);
  if (!DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName)) return false;
  const char *face = GetFontName(g_SystemData.m_nFontFace);
  for (FONTDESC &desc : g_FontDescs) {
    std::strncpy(desc.szFace, face, sizeof desc.szFace - 1);
    desc.szFace[sizeof desc.szFace - 1] = '\0';
  }
  return DDCreateFonts(g_Fonts, g_FontDescs, 3) && DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs);
}

// Entries 0..16 are the system sounds, entry n + 16 Sound row n.
bool StartSound(HWND hWnd) {
  int n = (int)g_Database.m_Sound.size();
  g_SEBanks.assign((size_t)n + 16, SEBANK{});
  g_SEDescs.assign((size_t)n + 16, SEDESC{});
  for (int i = 0; i < n + 16; ++i) {
    const std::string &file =
        i < 17 ? g_SystemData.m_strSysSeFile.At(i) : g_Database.m_Sound.At(i - 16).m_strFile;
    SEDESC &desc = g_SEDescs.At(i);
    std::snprintf(desc.szFile, sizeof desc.szFile, "%s", file.c_str());
    desc.nVoices = 1;
    desc.nVolume = 0;
  }
  if (!DS_Init(hWnd, 22050, 8, 1)) return false;
  DSCreate(g_SEBanks, g_SEDescs, g_SEVolumeTable[10]);
  return true;
}

}  // namespace

bool InitGame(HWND hWnd, int bD3D, int nBpp, int bWindow) {
  timeBeginPeriod(1);
  std::srand(timeGetTime());
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  if (!LoadProject(hWnd)) return false;
  if (!StartGraphics(hWnd, bD3D, nBpp, bWindow)) return false;
  if (!StartSound(hWnd)) return false;
  if (!g_WorldMap.LoadFile(g_PathTable[13])) {
    ReportErrBox("%s のロードに失敗！", g_PathTable[13]);
    return false;
  }
  if (!g_CommonPalette.LoadFile(g_PathTable[7])) {
    ReportErrBox("%s のロードに失敗！", g_PathTable[7]);
    return false;
  }
  return true;
}

void UnInitGame() {
  timeEndPeriod(1);
  for (SEBANK &bank : g_SEBanks) DSReleaseBank(&bank);
  DS_UnInit();
  for (Font &font : g_Fonts) font.Release();
  for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
  DDUnInit();
}
