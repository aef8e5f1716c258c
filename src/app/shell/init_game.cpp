/*
 * Brings the game up step by step and takes it down again. InitGame links the layers, loads the
 * project, reads System.ini, settles back-end and screen mode, then starts graphics, fonts, input
 * and sound, and last a stage named in FreeStage. The order matters because later steps read
 * globals that earlier ones filled: g_SystemData serves the ini reader, and g_SystemIni and
 * lpDTCon steer the graphics choices. A failing step makes InitGame return false, and its caller
 * then runs UnInitGame.
 */
#include "app/shell/init_game.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/scenes/game.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/play_end_shell.h"
#include "app/scenes/play_link.h"
#include "app/scenes/scene_surfaces.h"
#include "app/shell/boot_data.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "app/shell/system_ini.h"
#include "app/ui/dialog.h"
#include "core/default_data.h"
#include "core/err_box.h"
#include "core/paths.h"
#include "core/record.h"
#include "core/report.h"
#include "core/system_info.h"
#include "core/tables.h"
#include "core/text.h"
#include "core/user_file.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "engine/play_display.h"
#include "engine/play_passes.h"
#include "flow/cmd_param_table.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/gfx/gfx_hooks.h"
#include "media/input/input.h"
#include "media/input/key_config.h"
#include "media/sound/bgm.h"
#include "media/sound/sound_effects.h"
#include "platform/fs.h"
#include "platform/process.h"

int g_bWindowMode = 0;
int g_nBpp = 0;
int g_bTestPlay = 0;
int g_bTimerPresent = 0;
int g_bInitCancelled = 0;

namespace {

// A parent stands before its subfolders, because CreateDirectoryA makes one level at a time. The
// result is not looked at, so a folder already there does no harm.
const char *const kWorkFolders[] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rcdx",
    "data",
    "data\\database",
    "data\\lvlx",
    "data\\lvlx\\old_ver",
    "data\\work",
    "data\\colx",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
};

// The graphics layer's window hooks become the main window's.
bool ClientScreenRect(HWND hWnd, RECT *lpRect) {
  // The primary surface is the client area itself, so its rectangle starts at 0, 0.
  return GetClientRect(hWnd, lpRect) != FALSE;
}
void FullScreenStyle(HWND hWnd) {
  SetWindowLongA(hWnd, GWL_STYLE, (LONG)(WS_POPUP | WS_VISIBLE));
  SetMainWindowFullScreen(hWnd, true);
}
void LayerShowWindow(HWND hWnd, int nCmdShow) { ShowWindow(hWnd, nCmdShow); }

void LinkWindowToGraphics() {
  g_GfxNeighbours.ShowCursor = ShowCursor;
  g_GfxNeighbours.GetClientScreenRect = ClientScreenRect;
  g_GfxNeighbours.SetFullScreenStyle = FullScreenStyle;
  g_GfxNeighbours.ShowWindow = LayerShowWindow;
}

// Folders where an earlier run may have left an unfinished write or folder copy, with
// the names that older versions gave them there: the copy of default\ that was to
// become data\, and the file's own name and ".tmp" for the files the program writes
// in that folder (the options, the launcher's choice and the window's place; the
// story slots; the challenge progress; the rankings, named after their stages; the
// replays, of version 782). A name of the player's own that merely ends in ".tmp"
// is not among them.
struct TEMPFOLDER {
  const char *folder;
  std::vector<std::string> oldNames;
};
const TEMPFOLDER kTempFolders[] = {
    {".", {".data.copy-??????"}},
    {"user_data", {"Option.dat.tmp", "Boot.dat.tmp", "Window.dat.tmp"}},
    {"user_data\\story", {"Story[0-9][0-9].dat.tmp", "*.rkg.tmp"}},
    {"user_data\\challenge", {"Challenge.dat.tmp", "*.rkg.tmp"}},
    {"user_data\\free", {"*.rkg.tmp"}},
    {"user_data\\rcdx", {"*.rcdx_782.tmp"}},
};

bool LoadProject() {
  RemoveUnfinishedWrites();
  int nErrno = 0;
  if (!CreateDefaultData(g_MainWnd.m_hWnd, &nErrno)) {
    // A file in the folder's way has had its own box: the report names it too.
    if (nErrno == EEXIST)
      ReportEC("%s", DataFolderFailureText(nErrno));
    else
      ReportErrBox("%s", DataFolderFailureText(nErrno));
    return false;
  }
  for (const char *folder : kWorkFolders) CreateDirectoryA(folder, nullptr);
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

// A System.ini that cannot be loaded does not stop start-up: after the message the defaults are
// set again, so no value of a half-finished load stays.
void ReadSystemIni() {
  SetDefaultSystemIni(&g_SystemIni, g_SystemData.m_IniKey);
  if (!LoadSystemIni("System.ini", &g_SystemIni, g_SystemData.m_IniKey)) {
    ReportErrBox("System.ini の読み込みに失敗しました！");
    SetDefaultSystemIni(&g_SystemIni, g_SystemData.m_IniKey);
  }
}

bool StartGraphics(int &nCmdShow) {
  if (g_nBpp == 8) g_SystemIni.DD_VideoStretch = 0;
  int bVSync = g_SystemIni.VSync != 0;
  // Reads g_SystemIni.Direct3D when called, not when defined, so the second call below starts
  // DirectDraw with the depth and VSync already chosen.
  auto init = [&] {
    return DDInit(g_SystemIni.Direct3D, g_MainWnd.m_hWnd, 640, 480, g_nBpp, bVSync, g_bWindowMode, 1, 60, bVSync,
                  g_Surfaces, g_SurfaceDefs, SURFACE_COUNT, 0);
  };
  bool ok = init();
  if (!ok && g_SystemIni.Direct3D) {
    DDUnInit();
    g_SystemIni.Direct3D = 0;
    ShowWindow(g_MainWnd.m_hWnd, g_bWindowMode ? nCmdShow : SW_SHOWMAXIMIZED);
    ok = init();
  }
  if (!ok) return false;
  if (!g_bWindowMode) SetMainWindowFullScreen(g_MainWnd.m_hWnd, true);
  if (lpDTCon) {
    lpDTCon->strMessage =
        "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\nSystem.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。";
    SetAltSurfaces();
  }
  return true;
}

// Runs after StartGraphics because it tests lpDTCon, and before InitGame's ShowWindow because a
// saved maximised state changes nCmdShow. Without a readable record the window stays where WinMain
// centred it. A saved width or height of 0 leaves the present size.
void PlaceWindow(int &nCmdShow) {
  if (g_SystemIni.WindowMode == 0) return;
  cWindowPos loaded;
  if (LoadUserRecord(loaded, g_PathTable[47], kMaxWindowFileBytes, "the window keeps its place") != FILEREAD_OK) return;
  g_WindowPos.Set(loaded.m_nX, loaded.m_nY, loaded.m_nWidth, loaded.m_nHeight, loaded.m_bMaximised);
  g_MainWnd.Move(g_WindowPos.m_nX, g_WindowPos.m_nY);
  if (lpDTCon && g_SystemIni.WindowMode == 2 && g_WindowPos.m_nWidth > 0 && g_WindowPos.m_nHeight > 0)
    g_MainWnd.SetClientSize(g_WindowPos.m_nWidth, g_WindowPos.m_nHeight);
  if (g_WindowPos.m_bMaximised) nCmdShow = SW_SHOWMAXIMIZED;
}

// The first surface's picture gives the palette and, without m_bFullColor, the transparent colour.
// With full colour, 16 bits still take the key from the picture but also hand the project's exact
// RGB to the contexts that exist; other depths use the project's RGB alone.
bool SetPaletteAndKey() {
  if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName)) return false;
  std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
  if (!lpDTCon && g_Bpp == 8 && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_ScreenPalette);
  if (!g_SystemData.m_bFullColor) return DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName);
  if (g_Bpp == 16) {
    if (!DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName)) return false;
    RGBTRIPLE exact = {g_SystemData.m_byTransBlue, g_SystemData.m_byTransGreen, g_SystemData.m_byTransRed};
    if (lpDTCon) lpDTCon->rgbTransmitExact = exact;
    if (g_DDContext) g_DDContext->rgbTransmitExact = exact;
    return true;
  }
  DDSetTransmit(g_SystemData.m_byTransRed, g_SystemData.m_byTransGreen, g_SystemData.m_byTransBlue);
  return true;
}

// m_nFps must be set already. Full-screen DirectDraw with VSync uses the timer only when the
// monitor is slower than the game: at 60 frames, 59 Hz gives 1 and 75 Hz gives 0. Without
// g_DirectDraw hz stays 0, which also picks the timer.
void DecideTimerPresent() {
  if (lpDTCon) return;
  if (g_bWindowMode || !g_SystemIni.VSync) {
    g_bTimerPresent = 1;
    return;
  }
  DWORD hz = 0;
  if (g_DirectDraw) g_DirectDraw->GetMonitorFrequency(&hz);
  g_bTimerPresent = (int)hz < g_Game.m_nFps ? 1 : 0;
}


void StartInput() {
  for (cInput &input : g_Inputs) input.SetDefaultJoyButtons();
  if (!LoadKeyConfig(g_PathTable[45], &g_KeyConfig)) SetDefaultKeyConfig(&g_KeyConfig);
}

// Entries 0..16 are the system sounds, entry n + 16 Sound row n.
bool StartSound() {
  if (g_ShellHooks.GetOptionBgm())
    g_Bgm.Init(1, g_BgmOggNames[0], g_BgmMidiNames[0], 5);
  int n = (int)g_Database.m_Sound.size();
  g_SEBanks.assign((size_t)n + 16, SEBANK{});
  g_SEDescs.assign((size_t)n + 16, SEDESC{});
  // Sound row 0 gets no entry, since index 16 goes to the last system sound. With n = 3 there are
  // 19 entries: 0 to 16 from the system list, 17 for row 1, 18 for row 2.
  for (int i = 0; i < n + 16; ++i) {
    const std::string &file =
        i < 17 ? g_SystemData.m_strSysSeFile.At(i) : g_Database.m_Sound.At(i - 16).m_strFile;
    SEDESC &desc = g_SEDescs.At(i);
    std::snprintf(desc.szFile, sizeof desc.szFile, "%s", file.c_str());
    desc.nVoices = 1;
    desc.nVolume = 0;
  }
  if (!DS_Init(g_MainWnd.m_hWnd, 22050, 8, 1)) return false;
  // Held to 0..10 before it indexes the table: 12 reads entry 10 and -1 reads entry 0.
  int volume = g_ShellHooks.GetOptionVolume();
  DSCreate(g_SEBanks, g_SEDescs, g_SEVolumeTable[volume < 0 ? 0 : volume > 10 ? 10 : volume]);
  return true;
}


}  // namespace

bool CreateFonts() {
  const char *face = GetFontName(g_SystemData.m_nFontFace);
  for (FONTDESC &desc : g_FontDescs) {
    std::strncpy(desc.szFace, face, sizeof desc.szFace - 1);
    desc.szFace[sizeof desc.szFace - 1] = '\0';
    // A cache mode of 2 leaves the choice to System.ini, which has one setting per back-end, so
    // lpDTCon must be settled before the fonts are made.
    if (desc.nCache == 2) desc.nCache = lpDTCon ? g_SystemIni.D3D_FontCache : g_SystemIni.DD_FontCache;
  }
  if (!DDCreateFonts(g_Fonts, g_FontDescs, 3)) return false;
  // Every font names the symbol picture; the 16-dot one shows symbols only when the project asks.
  g_Fonts[1].m_bSymbol = g_SystemData.m_bDigitPicture;
  g_Fonts[1].m_bCenter = g_SystemData.m_bFontCentre;
  return DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs) != 0;
}

void RemoveUnfinishedWrites() {
  for (const TEMPFOLDER &t : kTempFolders) RemoveStaleTempFiles(t.folder, t.oldNames);
}

// Why data\ could not be made: a file in its way, the disk, the folder's rights, or
// else default\ itself.
const char *DataFolderFailureText(int nErrno) {
  // Static, so the pointer from c_str stays valid after the return.
  static const std::string s_InTheWay = std::string("「data」フォルダの作成に失敗…\n") + kDataIsAFileText;
  switch (nErrno) {
    case EEXIST: return s_InTheWay.c_str();
    case ENOSPC:
    case EDQUOT:
      return "「data」フォルダの作成に失敗…\nディスクの空き容量が足りません。空きを作ってから起動し直して下さい。";
    case EACCES:
    case EPERM:
    case EROFS:
      return "「data」フォルダの作成に失敗…\nこのフォルダに書き込む権限がありません。";
    default:
      return "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。";
  }
}

bool StartFreeStage() {
  if (!g_SystemIni.FreeStage[0]) return true;
  char latest[MAX_PATH];
  // The path is replaced only when the search succeeds; otherwise it stays as typed and the
  // attribute check judges it.
  if (FindLatestVersionFile(latest, g_SystemIni.FreeStage, g_ExtTable[1]))
    std::snprintf(g_SystemIni.FreeStage, sizeof g_SystemIni.FreeStage, "%s", latest);
  if (GetFileAttributesA(g_SystemIni.FreeStage) == INVALID_FILE_ATTRIBUTES) {
    ReportEC("「%s」の読み込みに失敗しました！", g_SystemIni.FreeStage);
    // The title comes up instead; whoever typed the path is told why.
    std::string line;
    StrFormat(line, "「%s」の読み込みに失敗しました！タイトル画面から始めます。", g_SystemIni.FreeStage);
    TellTerminal(line.c_str());
    g_SystemIni.FreeStage[0] = '\0';
    return true;
  }
  // Already 1 while StartStageFile runs. The scene and play mode are set only once that has
  // succeeded.
  g_bTestPlay = 1;
  if (!g_ShellHooks.StartStageFile(g_SystemIni.FreeStage, 1)) return false;
  g_ShellHooks.ClearCourseFlag();
  g_Game.m_nPlayMode = 2;
  g_Game.m_bRanking = 1;
  g_Game.m_nTitleChoice = 3;
  g_Game.m_nScene = SCENE_PLAY;
  g_Game.m_nPrevScene = SCENE_TITLE;
  return true;
}

bool DecideScreenMode(int nDesktopBpp) {
  const bool bD3D = g_SystemIni.Direct3D != 0;
  g_bWindowMode = g_SystemIni.WindowMode != 0;
  // A VSync of 2 or more is undecided: Direct3D takes 1, full-screen DirectDraw takes 0 from
  // Windows 6.0 on and 1 before. DirectDraw in a window gets 0 whatever was set.
  if (bD3D) {
    if (g_SystemIni.VSync >= 2) g_SystemIni.VSync = 1;
  } else if (g_bWindowMode) {
    g_SystemIni.VSync = 0;
  } else if (g_SystemIni.VSync >= 2) {
    g_SystemIni.VSync = IsOSVersionAtLeast(6, 0) ? 0 : 1;
  }
  int bpp = g_SystemIni.Bpp;
  // Bpp 0 asks for a choice: a window takes the desktop's depth, a full screen the project's. For
  // DirectDraw, m_nDepthDD 2 gives 8 bits, or 32 when m_bFullColor is set.
  if (bpp == 0) {
    if (g_bWindowMode)
      bpp = nDesktopBpp;
    else if (bD3D)
      bpp = g_SystemData.m_nDepthD3D == 1 ? 16 : 32;
    else
      bpp = g_SystemData.m_nDepthDD == 1 ? 16 : g_SystemData.m_nDepthDD == 2 && !g_SystemData.m_bFullColor ? 8 : 32;
  }
  g_SystemIni.Bpp = g_nBpp = bpp;
  // 8 bits pass only for full-screen DirectDraw without full colour. In a window, Bpp 16 on a
  // 32-bit desktop gets the first message; Bpp 0 on a 24-bit desktop matches it, but 24 is no
  // accepted depth, so the second message comes.
  bool ok = bpp == 16 || bpp == 32 || (bpp == 8 && !bD3D && !g_SystemData.m_bFullColor && !g_bWindowMode);
  if (ok && g_bWindowMode && bpp != nDesktopBpp) {
    ErrBoxF("画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！");
    return false;
  }
  if (!ok) {
    ErrBoxF("画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！");
    return false;
  }
  if (bD3D && g_SystemIni.WindowMode == 2) g_MainWnd.AddStyle(WS_THICKFRAME);
  return true;
}

bool InitGame(const char *lpCmdLine, int nCmdShow) {
  // Paired with timeEndPeriod in UnInitGame, which the caller also runs after a false return, so
  // this stands before the first step that can fail.
  timeBeginPeriod(1);
  std::srand(timeGetTime());
  BuildCmdParamTable();
  // Stage play reads and writes the shell's state through its seam.
  LinkPlayToShell();
  InstallPlayDraw();
  // The flows' displays and the effect runs' set-up are the play screen's (before the run tables are built).
  LinkPlayDisplay();
  // The stage end's rows of the play seam, after the shell's own.
  FillPlayEndShell();
  LinkMenuScreens();
  LinkSceneSurfaces();
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  if (!LoadProject()) return false;
  ReadSystemIni();
  // 2 or more lets the launcher decide. Its answer becomes 0 or 1 before DecideScreenMode and
  // StartGraphics test the value; a cancel sets the flag that makes WinMain exit with 0.
  if (g_SystemIni.Direct3D >= 2) {
    if (!RunLauncher()) {
      g_bInitCancelled = 1;
      return false;
    }
    g_SystemIni.Direct3D = g_BootData.m_bUseDirect3D == 1 ? 1 : 0;
  }
  // Comes after ReadSystemIni, so a path on the command line wins over the file's FreeStage.
  if (lpCmdLine && *lpCmdLine) std::snprintf(g_SystemIni.FreeStage, sizeof g_SystemIni.FreeStage, "%s", lpCmdLine);
  g_Game.m_nFps = 60;
  g_Game.m_nFadeSpeed = 10;
  for (cInput &input : g_Inputs) input.SetRepeat(18, 6);
  HDC hdc = GetDC(g_MainWnd.m_hWnd);
  int nDesktopBpp = GetDeviceCaps(hdc, BITSPIXEL);
  ReleaseDC(g_MainWnd.m_hWnd, hdc);
  if (!DecideScreenMode(nDesktopBpp)) return false;
  g_hMainWnd = g_MainWnd.m_hWnd;
  SetWindowTextA(g_hMainWnd, g_SystemData.m_strTitle.c_str());
  LinkWindowToGraphics();
  if (!StartGraphics(nCmdShow)) return false;
  PlaceWindow(nCmdShow);
  ShowWindow(g_hMainWnd, lpDTCon || g_bWindowMode ? nCmdShow : SW_SHOWMAXIMIZED);
  ReportDisplayInfo(1);
  if (!SetPaletteAndKey()) return false;
  DecideTimerPresent();
  int surfaceOne[] = {1};
  if (!DDCreateSurfaces(g_Surfaces, surfaceOne, 1)) return false;
  if (!CreateFonts()) return false;
  StartInput();
  // Loaded before the colour scheme and StartSound, which both ask for option values.
  g_ShellHooks.LoadOptionData(g_PathTable[43]);
  if (g_Bpp == 8 && !SetColorScheme(g_ShellHooks.GetOptionColorScheme())) return false;
  if (!StartSound()) return false;
  if (!g_WorldMap.LoadFile(g_PathTable[13])) {
    ReportErrBox("%s のロードに失敗！", g_PathTable[13]);
    return false;
  }
  if (!g_CommonPalette.LoadFile(g_PathTable[7])) {
    ReportErrBox("%s のロードに失敗！", g_PathTable[7]);
    return false;
  }
  return StartFreeStage();
}

// Fonts are counted in the report before they are released. Sound banks go before DS_UnInit, and
// fonts and digit sheets before DDUnInit, so that each is released while its layer is still up.
// After the message loop WinMain first checks that no thread still runs, because the scenes and
// surfaces go here.
void UnInitGame() {
  if (g_bDDReady) {
    for (int i = 0; i < 2; ++i)
      if (g_Fonts[i].m_lpFastFont_FullAdd) Report("Font%d : %d", i == 0 ? 10 : 16, g_Fonts[i].m_lpFastFont_FullAdd->m_nCount);
  }
  timeEndPeriod(1);
  for (SEBANK &bank : g_SEBanks) DSReleaseBank(&bank);
  DS_UnInit();
  g_Bgm.Release();
  g_Game.DeleteScenes();
  for (Font &font : g_Fonts) font.Release();
  for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
  DDUnInit();
  UnhookKeyboard();
}
