// What the three menu screens share: the panel of the challenge and options
// screens, and the screens' functions in the shell's seams.
#include "app/scenes/menu_screens.h"

#include "app/scenes/game.h"
#include "app/scenes/name_dlg.h"
#include "app/scenes/option_data.h"
#include "app/scenes/replay_requests.h"
#include "app/scenes/save_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "data/system_data.h"
#include "engine/palette_animation.h"
#include "media/gfx/dd.h"
#include "media/input/input.h"

// ---------------------------------------------------------------- panel screens

namespace {

const int kPanelPictures[] = {49, 45};

}  // namespace

cPanelScene::~cPanelScene() {
  for (int n : kPanelPictures) DDReleaseSurface(&g_Surfaces[n]);
  ReleaseSceneSurfaces();
}

void cPanelScene::Main() {
  cInput &input = g_Inputs.At(0);
  input.ApplyRepeat();
  input.TriggerButtons(m_wButtonMask);
  Step();
}

void cPanelScene::CreatePictures() {
  if (!DDCreateSurfaces(g_Surfaces, kPanelPictures, 2)) PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
  ReleaseSceneSurfaces();
  if (!DDAddSurface(g_SceneSurfaces, g_SceneSurfaceDefs, 640, 480, 0, 0)) PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
}

DDSURFACEDATA *cPanelScene::Panel() { return g_SceneSurfaces.empty() ? nullptr : &g_SceneSurfaces.At(0); }

void cPanelScene::DrawFrame() {
  DDSURFACEDATA *panel = Panel();
  if (!panel) return;
  // A panel re-created empty after a surface loss is drawn again first.
  if (panel->bLost) {
    DrawPanel();
    panel->bLost = 0;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, panel, 0, 0, 0);
  AnimatePalette();
}

void cPanelScene::FadeIn() {
  // The fade turns the palette itself at 8 bits: the panel is drawn in its colours again.
  if (g_Bpp == 8 && !lpDTCon) DrawPanel();
  DrawFrame();
  if (SceneFadeInStep()) m_nState = 1;
}

// ---------------------------------------------------------------- the shell's seams

namespace {

bool SelectReplaySavePathOfStage(char *path) { return SelectReplaySavePath(path, g_SaveData.m_strStagePath); }
void LoadOptions(const char *path) { LoadOptionFile(g_OptionData, path); }
int OptionBgm() { return g_OptionData.m_bBgm; }
int OptionVolume() { return g_OptionData.m_nVolume; }
int OptionColorScheme() { return g_OptionData.m_nColorScheme; }

}  // namespace

void LinkMenuScreens() {
  g_ShellHooks.SelectReplaySavePath = SelectReplaySavePathOfStage;
  g_ShellHooks.RunNameDialog = RunNameDialog;
  g_ShellHooks.LoadOptionData = LoadOptions;
  g_ShellHooks.GetOptionBgm = OptionBgm;
  g_ShellHooks.GetOptionVolume = OptionVolume;
  g_ShellHooks.GetOptionColorScheme = OptionColorScheme;
}
