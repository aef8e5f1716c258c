// Every demo stage played and drawn on the software DirectDraw back-end: the
// captured frames hold the background layers, blocks, the hero, a computer
// chara, an item, a shot, the status window and a message, each drawn from
// its own sheet or surface; and qv_trace --shots writes the drawn frames as
// PNG files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/default_data.h"
#include "core/record.h"
#include "core/tables.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "demo_game.h"
#include "engine/chara_draw.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_passes.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_display.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "platform/present.h"
#include "platform/window.h"
#include "png_read.h"

namespace {

// The demo game with its media, in a scratch folder.
class DemoGameWithMedia : public DemoGame {
public:
  DemoGameWithMedia() {
    for (const auto &e : std::filesystem::directory_iterator(ToolPath("game")))
      if (e.path().filename() != "default")
        std::filesystem::copy(e.path(), std::filesystem::path(Dir()) / e.path().filename(),
                              std::filesystem::copy_options::recursive);
  }
};

int CmdLineStage() { return 1; }

// The stage files of the demo game (the newest version of each).
const char *const kDemoStages[] = {
    "stage1", "stage2", "course-1", "course-2", "key", "once", "last", "c01-1", "c02-1", "c03-1",
};

class PlayCapture : public ::testing::TestWithParam<const char *> {
protected:
  DemoGameWithMedia game;
  std::string oldDir;
  NullPresenter presenter;
  cPlayScene *scene = nullptr;
  decltype(g_pfnSetupCharaEffectRun) oldCharaSetup = g_pfnSetupCharaEffectRun;
  decltype(g_pfnSetupScrEffectRun) oldScrSetup = g_pfnSetupScrEffectRun;

  void SetUp() override {
    oldDir = std::filesystem::current_path();
    ASSERT_EQ(chdir(game.Dir().c_str()), 0);
    SetMessageBoxScript({IDYES});
    g_DataVersion = 782;
    g_bStripCR = 1;
    LinkPlayDisplay();
    ASSERT_TRUE(CreateDefaultData(nullptr));
    ASSERT_TRUE(g_Database.LoadAll());
    g_Database.CopyReverseTables();
    MakeAnimePatternTable(g_AnimePatterns);
    MakeEffectPatternTable(g_EffectPatterns);
    MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
    MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
    ASSERT_TRUE(g_SystemData.LoadFile(g_PathTable[35]));
    ASSERT_TRUE(g_CommonPalette.LoadFile(g_PathTable[7]));
    const std::string path = std::string("default\\lvlx\\") + GetParam() + ".lvlx_782";
    ASSERT_TRUE(LoadStageFile(path.c_str(), 0, &g_StageSnapshot)) << path;
    // The objects are compared with their sheets: a front layer passing over them is not drawn here.
    for (cStageData *stage : {&g_StageData, &g_StageSnapshot})
      for (cEdBack &b : stage->m_Backs)
        if (b.m_nLayer != 0) b.m_bShow = 0;
    SetPresenter(&presenter);
    ASSERT_TRUE(DDInit(0, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT));
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName));
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    ASSERT_TRUE(DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName));
    ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
    InstallPlayDraw();
    g_PlayShell.pfnCmdLineStage = CmdLineStage;
    scene = new cPlayScene;
    g_PlayScene = scene;
  }
  void TearDown() override {
    delete scene;
    g_PlayScene = nullptr;
    for (Font &f : g_Fonts) f.Release();
    DDUnInit();
    for (DDSURFACEDATA &sd : g_Surfaces) std::memset(&sd, 0, sizeof sd);
    InitSurfaceDefs();
    SetPresenter(nullptr);
    ResetPlayDraw();
    ResetPlayShell();
    ResetFlowDisplay();
    g_pfnSetupCharaEffectRun = oldCharaSetup;
    g_pfnSetupScrEffectRun = oldScrSetup;
    g_pfnDrawBlockCell = nullptr;
    g_pfnDrawMarkIcon = nullptr;
    g_Database.SetDefault();
    g_SystemData.SetDefault();
    g_StageData.SetDefault();
    g_StageSnapshot.SetDefault();
    for (cInput &in : g_Inputs) in.m_wDir = in.m_wButton = 0;
    EndMessageBoxScript();
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
  }

  static DWORD At(DDSURFACEDATA *sd, int x, int y) {
    cSurfaceLock lock;
    if (!lock.Lock(sd) || x < 0 || y < 0 || x >= sd->nWidth || y >= sd->nHeight) return 0xDEADBEEF;
    DWORD v = 0;
    std::memcpy(&v, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
    return v;
  }
  // The share of the cell's visible pixels that stand in the back buffer where the object is drawn.
  static double Drawn(int left, int top, int w, int h, DDSURFACEDATA *sheet, int sx, int sy) {
    const DWORD key = PalNumToRGB(0);
    int visible = 0, matched = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (left + x < 0 || left + x >= 640 || top + y < 20 || top + y >= 480) continue;
        DWORD s = At(sheet, sx + x, sy + y);
        if (s == key || s == 0xDEADBEEF) continue;
        ++visible;
        if (At(&g_BackBuffer, left + x, top + y) == s) ++matched;
      }
    return visible ? (double)matched / visible : 0;
  }
  // A surface's pixels, read under one lock.
  struct PICTURE {
    int w = 0, h = 0;
    std::vector<DWORD> px;
    DWORD at(int x, int y) const { return px[(size_t)y * w + x]; }
  };
  static PICTURE Snap(DDSURFACEDATA *sd) {
    PICTURE p;
    cSurfaceLock lock;
    if (!lock.Lock(sd)) return p;
    p.w = sd->nWidth, p.h = sd->nHeight;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        DWORD v = 0;
        std::memcpy(&v, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
        p.px.push_back(v);
      }
    return p;
  }
  // Whether the text's visible dots stand together somewhere in the back
  // buffer (nine in ten of them: something may pass in front).
  static bool ShownSomewhere(const PICTURE &text) {
    const DWORD key = PalNumToRGB(0);
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < text.h; ++y)
      for (int x = 0; x < text.w; ++x)
        if (text.at(x, y) != key) ink.emplace_back(x, y);
    if (ink.empty()) return false;
    const PICTURE back = Snap(&g_BackBuffer);
    const size_t allowed = ink.size() / 10;
    for (int y = 0; y + text.h <= back.h; ++y)
      for (int x = 0; x + text.w <= back.w; ++x) {
        size_t misses = 0;
        for (const auto &[ix, iy] : ink)
          if (back.at(x + ix, y + iy) != text.at(ix, iy) && ++misses > allowed) break;
        if (misses <= allowed) return true;
      }
    return false;
  }
};

TEST_P(PlayCapture, FramesShowEveryKindOfObject) {
  // The hero and a chara from their sheets, in one of the cells of their row.
  auto drawnChara = [&](cCharaBase &c) {
    cGraphicSrc src;
    int offset = c.GetCellOffset(src);
    double best = 0;
    for (int f = 0; f < 8; ++f) {
      src.Set(1, c.m_EdChara.m_byGraphicKind, c.m_nGraphic, offset, &c, f);
      best = std::max(best, Drawn(c.m_rcDraw.left, c.m_rcDraw.top, 32, 32, src.lpMain, src.nSrcX, src.nSrcY));
    }
    return best;
  };
  // The best drawn share of the hero (who blinks after a hit), a computer chara, the goal item in its
  // current frame and a shot from the shot sheet, over the frames of play (a message or another object
  // may stand over one of them in a frame).
  double heroDrawn = 0, chara = 0, item = 0, shot = 0;
  auto measure = [&] {
    cHero &h = g_HeroList.At(0);
    h.UpdateDrawRect();
    heroDrawn = std::max(heroDrawn, drawnChara(h));
    for (cChara &c : g_CharaList)
      if (c.m_bActive && !c.m_bDead) c.UpdateDrawRect(), chara = std::max(chara, drawnChara(c));
    for (cItemObj &i : g_ItemList) {
      if (!i.m_bActive || i.m_bCarried) continue;
      i.UpdateDrawRect();
      cGraphicSrc src;
      src.Set(2, i.m_EdItem.m_byGraphicKind, i.m_nGraphic, i.m_EdItem.m_sGraphicRow, &i, i.m_Anime.GetValue());
      item = std::max(item, Drawn(i.m_rcDraw.left, i.m_rcDraw.top, 32, 32, src.lpMain, src.nSrcX, src.nSrcY));
    }
    for (cAttackObj &a : scene->m_lstAttack) {
      if (!a.m_bShot || !a.IsOnScreen()) continue;
      a.UpdateDrawRect();
      int v = a.m_Anime.GetValue(), g = a.m_nGraphic;
      shot = std::max(shot, Drawn(a.m_rcDraw.left, a.m_rcDraw.top, 16, 16, &g_Surfaces[20 + (a.m_bRight ? 1 : 0)],
                                  (v + g / 30 * 2) * 16, (g % 30) * 16));
    }
  };
  // Wait, then walk right, shooting, until a message has been shown and a computer chara, an item and a
  // shot have each been seen drawn.
  int frame = 0;
  bool text = false;
  auto seenAll = [&] { return heroDrawn > 0.9 && chara > 0.9 && item > 0.9 && shot > 0.9 && text; };
  for (; frame < 900 && !seenAll(); ++frame) {
    // The stage's chara shows its message while the hero waits a little.
    g_Inputs.At(0).m_wDir = frame < 150 ? 0 : 2;
    g_Inputs.At(0).m_wButton = (frame / 10) % 2 ? 2 : 0;
    scene->Main();
    ASSERT_NE(scene->m_nState, 4) << "cleared before every kind of object was drawn: hero " << heroDrawn << ", chara "
                                  << chara << ", item " << item << ", shot " << shot << ", message " << text;
    if (scene->m_nState != 2) continue;
    measure();
    for (cMessage &m : scene->m_lstMessage)
      if (!text && m.m_nKind == 1 && m.m_pSurface) text = ShownSomewhere(Snap(m.m_pSurface));
  }
  EXPECT_TRUE(text) << "a chara of the stage shows its message on the way";
  EXPECT_GT(heroDrawn, 0.9);
  EXPECT_GT(chara, 0.9);
  EXPECT_GT(item, 0.9);
  EXPECT_GT(shot, 0.9);
  // The status window's bar is the status bitmap's top 20 rows.
  EXPECT_EQ(At(&g_BackBuffer, 2, 18), At(&g_Surfaces[46], 2, 18));
  // Background: every dot of the upper screen (above the charas) in a colour of a shown rear layer.
  std::set<DWORD> colours;
  for (int i = 0; i < (int)g_StageData.m_Backs.size() && i < 8; ++i) {
    const cEdBack &b = g_StageData.m_Backs.At(i);
    if (!b.m_bShow || b.m_nLayer != 0) continue;
    if (b.m_bFill) {
      colours.insert(PalNumToRGB((DWORD)b.m_nFillColor));
      continue;
    }
    const PICTURE layer = Snap(&g_Surfaces[55 + i]);
    colours.insert(layer.px.begin(), layer.px.end());
  }
  EXPECT_FALSE(colours.empty()) << "the stage shows a background layer";
  const PICTURE back = Snap(&g_BackBuffer);
  int sampled = 0, layered = 0;
  for (int y = 24; y < 200; y += 8)
    for (int x = 0; x < 640; x += 8) ++sampled, layered += colours.count(back.at(x, y)) != 0;
  EXPECT_GT(layered, sampled * 9 / 10);
  // Blocks: the floor cell under the hero drawn from the block sheet.
  bool block = false;
  for (int col = 0; col < 21 && !block; ++col) {
    int px = (int)scene->m_ScrollX.m_dPos, py = (int)scene->m_ScrollY.m_dPos;
    for (int row = 0; row < 16 && !block; ++row) {
      cBlockCell *cell = scene->CellAt((px >> 5) + col, (py >> 5) + row);
      if (!cell || !cell->m_sGraphic) continue;
      cGraphicSrc src;
      src.Set(0, cell->m_byGraphicKind, cell->m_sGraphic, cell->m_sGraphicRow, nullptr, 0);
      block = Drawn(col * 32 - (px & 31), row * 32 - (py & 31), 32, 32, src.lpMain, src.nSrcX, src.nSrcY) > 0.9;
    }
  }
  EXPECT_TRUE(block);
}

INSTANTIATE_TEST_SUITE_P(DemoStages, PlayCapture, ::testing::ValuesIn(kDemoStages),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace

TEST(TraceShots, WritesEveryNthDrawnFrameAsPng) {
  DemoGameWithMedia g;
  std::filesystem::path dir = std::filesystem::path(g.Dir()).parent_path() / "shots";
  std::filesystem::create_directories(dir);
  RUN r = RunProgram("qv_trace", {"--frames", "90", "--shots", dir.string(), "--every", "30", "--directdraw", g.Dir(),
                                  "default/lvlx/stage1.lvlx_782"});
  ASSERT_EQ(r.nExit, 0) << r.err;
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    ++files;
    PNG_PICTURE pic = ReadPNG(e.path().string());
    EXPECT_EQ(pic.error, "");
    EXPECT_EQ(pic.width, 640) << e.path();
    EXPECT_EQ(pic.height, 480);
    // Past the fade-in, a drawn play screen: more than one colour.
    if (e.path().filename() != "frame-000001.png") {
      EXPECT_GT(std::set<uint32_t>(pic.xrgb.begin(), pic.xrgb.end()).size(), 1u) << e.path();
    }
  }
  EXPECT_EQ(files, 3) << "frames 1, 31 and 61 of the 90 drawn";
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-000031.png"));
  RUN lone = RunProgram("qv_trace", {"--every", "2", g.Dir(), "default/lvlx/stage1.lvlx_782"});
  EXPECT_NE(lone.nExit, 0) << "--every without --shots";
  RUN missing = RunProgram("qv_trace", {"--shots", (dir / "none").string(), g.Dir(), "default/lvlx/stage1.lvlx_782"});
  EXPECT_NE(missing.nExit, 0);
  EXPECT_NE(missing.err.find("qv_trace: "), std::string::npos);
}
