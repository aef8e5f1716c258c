// The play screen's surfaces over a DirectDraw surface loss, and the sprite
// batches the play screen opens around its items and its shots under
// Direct3D, on the software back-ends at 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/scenes/game.h"
#include "app/shell/shell_hooks.h"
#include "engine/attack_obj.h"
#include "engine/play_display.h"
#include "engine/shot_emit.h"
#include "play_draw_world.h"
#include "test_support.h"

namespace {

class PlaySurfacesTest : public PlayDrawTest {
protected:
  ScopedValue<SHELLHOOKS> m_Hooks{g_ShellHooks};  // the play display answers one of them

  void SetUp() override {
    PlayDrawTest::SetUp();
    LinkPlayDisplay();
    g_ShellHooks.RestorePlaySurfaces = RestoreDisplaySurfaces;
  }
  void TearDown() override {
    world.reset();
    for (DDSURFACEDATA &sd : g_Surfaces) DDReleaseSurface(&sd);
    PlayDrawTest::TearDown();
  }

  // The whole picture of a surface itself (not of its alternate), row by row.
  static std::vector<DWORD> Pixels(DDSURFACEDATA *sd) {
    DDSURFACEDATA *alt = sd->lpAltSD;
    sd->lpAltSD = nullptr;
    std::vector<DWORD> v;
    for (int y = 0; y < sd->nHeight; ++y)
      for (int x = 0; x < sd->nWidth; ++x) v.push_back(Pixel(sd, x, y));
    sd->lpAltSD = alt;
    return v;
  }
  // A bitmap of w x h whose every dot has its own colour (16 and on), with a
  // see-through column at its left edge.
  static void PatternBitmap(const char *path, int w, int h, int seed) {
    std::vector<uint32_t> dots((size_t)w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dots[(size_t)y * w + x] = x == 0 ? 0 : 16 + (uint32_t)(x * 3 + y * 7 + seed) % 192;
    WriteIndexed(path, w, h, dots);
  }
};

// ---------------------------------------------------------------- surface loss

// Every per-stage bitmap of the play screen and the widened shot sheets.
std::vector<DDSURFACEDATA *> StageSurfaces() {
  std::vector<DDSURFACEDATA *> v;
  for (auto *vec : {&g_CharaExcSurfaces, &g_SwordSurfaces, &g_EffectBmpSurfaces})
    for (DDSURFACEDATA &sd : *vec) v.push_back(&sd);
  v.push_back(&g_Surfaces[63]);
  v.push_back(&g_Surfaces[64]);
  return v;
}

TEST_F(PlaySurfacesTest, StageBitmapsComeBackAfterASurfaceLossAndDrawAsBefore) {
  PatternBitmap("bmp/Exc.bmp", 64, 32, 1);
  PatternBitmap("bmp/SwordA.bmp", 32, 32, 2);
  PatternBitmap("bmp/SwordB.bmp", 32, 32, 3);
  PatternBitmap("bmp/Effect.bmp", 64, 32, 4);
  PatternBitmap("bmp/Shot.bmp", 256, 480, 5);
  g_Database.m_BmpCharaExc.assign(2, cDbBmpCharaExc());
  g_Database.m_BmpCharaExc.At(1).m_strFile = "bmp\\Exc.bmp";
  g_Database.m_SwordType.assign(1, cDbSwordType());
  g_Database.m_SwordType.At(0).m_strBmpLeft = "bmp\\SwordA.bmp";
  g_Database.m_SwordType.At(0).m_strBmpRight = "bmp\\SwordB.bmp";
  g_Database.m_Effect.assign(2, cDbEffect());
  g_Database.m_Effect.At(1).m_strFile = "bmp\\Effect.bmp";
  for (int n : {20, 21}) ASSERT_EQ(DDCreateSurfaceFromFile(&g_Surfaces[n], "bmp\\Shot.bmp", 1, 32, 0), 0);
  for (int n : {63, 64}) MakeFilled(&g_Surfaces[n], 256, 960, 0);
  BuildShotSheets();
  LoadCharaBitmaps();
  LoadSwordBitmaps();
  LoadEffectBitmaps();
  ASSERT_EQ(g_CharaExcSurfaces.size(), 4u);
  ASSERT_EQ(g_SwordSurfaces.size(), 4u);
  ASSERT_EQ(g_EffectBmpSurfaces.size(), 2u);
  // A computer chara drawn from the exclusive bitmap, beside the hero.
  world->Hero(1, 9);
  cEdChara &c = world->Chara(8, 9);
  c.m_byGraphicKind = 4;
  c.m_sGraphic = 1;
  world->stage().m_bStatusWindow = 0;
  world->Start();
  world->scene->m_ScrollX.m_dPos = world->scene->m_ScrollY.m_dPos = 320;
  // The frame: the play screen, then every stage bitmap laid side by side.
  auto frame = [&] {
    DDFill(&g_BackBuffer, 9);
    world->scene->Draw(0, 1, 0, 1);
    int x = 0, y = 200;
    for (DDSURFACEDATA *sd : StageSurfaces()) {
      const int w = std::min(sd->nWidth, 64), h = std::min(sd->nHeight, 64);
      if (x + w > 640) x = 0, y += 70;
      DDBlt(&g_BackBuffer, x, y, w, h, sd, 0, 0, 1);
      x += w + 4;
    }
    return Pixels(&g_BackBuffer);
  };
  std::vector<std::vector<DWORD>> before;
  for (DDSURFACEDATA *sd : StageSurfaces()) before.push_back(Pixels(sd));
  const std::vector<DWORD> shown = frame();
  ASSERT_EQ(Pixel(&g_BackBuffer, 1, 201), Dev(16 + (3 + 7 + 1) % 192)) << "the exclusive bitmap is drawn";

  GfxInjectSurfaceLoss();
  ASSERT_EQ(g_Game.RestoreLostSurfaces(), 1);
  std::vector<DDSURFACEDATA *> now = StageSurfaces();
  for (size_t i = 0; i + 2 < now.size(); ++i)
    EXPECT_EQ(Pixels(now[i]), before[i]) << "stage bitmap " << i << " is loaded again";
  EXPECT_EQ(g_Surfaces[63].bLost, 1) << "the shot sheets are drawn, not loaded";
  EXPECT_EQ(frame(), shown) << "the same picture after the loss";
  EXPECT_EQ(g_Surfaces[63].bLost, 0);
  EXPECT_EQ(Pixels(&g_Surfaces[64]), before.back()) << "rebuilt by the next drawn frame";
}

// ---------------------------------------------------------------- sprite batches

// The play screen's passes with the item and shot drawers watched: whether a
// draw reached the back buffer at once (no batch open) or only when its batch
// was closed, which the next pass sees.
struct WATCHED {
  int x, y;
  DWORD before;
};
PLAYDRAW s_Real;
std::string s_Log;
std::vector<WATCHED> s_Held;

DWORD BackPixel(int x, int y) {
  cSurfaceLock lock;
  if (!lock.Lock(&g_BackBuffer)) return 0xDEADBEEF;
  DWORD v = 0;
  std::memcpy(&v, lock.Row(y) + x * 4, 4);
  return v;
}
DWORD Centre(const cStageObj &o, int *x, int *y) {
  *x = o.m_rcDraw.left + o.m_nDrawW / 2;
  *y = o.m_rcDraw.top + o.m_nDrawH / 2;
  return BackPixel(*x, *y);
}
void Watch(const char *what, const cStageObj &o, const std::function<void()> &draw) {
  int x, y;
  const DWORD before = Centre(o, &x, &y);
  draw();
  const bool bHeld = Centre(o, &x, &y) == before;
  s_Log += std::string(what) + (bHeld ? " held, " : " drawn, ");
  if (bHeld) s_Held.push_back({x, y, before});
}
// The next pass: the held draws have reached the back buffer.
void Released(const char *what) {
  if (s_Held.empty()) return;
  int shown = 0;
  for (const WATCHED &w : s_Held) shown += BackPixel(w.x, w.y) != w.before;
  s_Log += std::to_string(shown) + " shown before " + what + ", ";
  s_Held.clear();
}
void WatchItem(cItemObj &item, int f) { Watch("item", item, [&] { s_Real.pfnItem(item, f); }); }
void WatchAttack(cAttackObj &a, int f) { Watch("shot", a, [&] { s_Real.pfnAttack(a, f); }); }
void WatchChara(cChara &c, int f, int e) {
  Released("the chara");
  s_Real.pfnChara(c, f, e);
}
void WatchBlocks(int n) {
  if (n == 1) Released("the front blocks");
  s_Real.pfnBlocks(n);
}
// The same drawers with every batch closed first: each draw reaches the back buffer at once.
void PlainItem(cItemObj &item, int f) {
  DDEndSprite();
  s_Real.pfnItem(item, f);
}
void PlainAttack(cAttackObj &a, int f) {
  DDEndSprite();
  s_Real.pfnAttack(a, f);
}

class PlayBatchTest : public PlaySurfacesTest {
protected:
  GfxMode Mode() const override { return {1, 32, 0}; }
  void SetUp() override {
    PlaySurfacesTest::SetUp();
    // Items from their sheet with a special icon from the mark sheet, shots,
    // a computer chara, all apart from each other.
    MakeFilled(&g_Surfaces[40], 320, 320, 1);
    DDFillRect(&g_Surfaces[40], 64, 0, 32, 32, 21);  // item graphic 15
    MakeFilled(&g_Surfaces[43], 256, 480, 0);
    DDFillRect(&g_Surfaces[43], 0, 32, 8, 8, 25);  // special icon 1, top-left corner
    // The twins of the sheets draw through their alternates here: only the sheets themselves are made.
    for (int n : {20, 21, 63, 64})
      if (!g_Surfaces[n].lpAltSD) MakeFilled(&g_Surfaces[n], 256, 960, 33);
    for (int n : {4, 22})
      if (!g_Surfaces[n].lpAltSD) MakeFilled(&g_Surfaces[n], 512, 256, 26);
    world->stage().m_bStatusWindow = 0;
    world->stage().m_bZLayers = 0;  // one pass: the hero, the items, the charas, the shots
    world->Hero(1, 9);
    world->Chara(14, 9);
    for (int x : {5, 8, 11}) {
      cEdItem &item = world->Item(x, 9);
      item.m_sGraphic = 15;
      item.m_bySpecialIconShow = x != 8;
      item.m_sSpecialIcon = 1;
    }
    world->Start();
    cPlayScene &s = *world->scene;
    s.m_ScrollX.m_dPos = s.m_ScrollY.m_dPos = 320;
    for (int k = 0; k < 2; ++k) {
      cEdShot shot;
      SHOTSTATE st;
      st.nX = 320 + 400 + 40 * k;
      st.nY = 320 + 100;
      s.m_lstAttack.emplace_back();
      s.m_lstAttack.back().InitFromDef(1, &world->hero(), 11, &shot, &st);
      s.m_lstAttack.back().m_nGraphic = 1;
    }
    s_Real = g_PlayDraw;
    s_Log.clear();
    s_Held.clear();
  }
};

TEST_F(PlayBatchTest, ItemsAndShotsAreEachDrawnInABatchClosedBeforeTheNextPass) {
  g_PlayDraw.pfnItem = WatchItem;
  g_PlayDraw.pfnAttack = WatchAttack;
  g_PlayDraw.pfnChara = WatchChara;
  g_PlayDraw.pfnBlocks = WatchBlocks;
  DDFill(&g_BackBuffer, 9);
  world->scene->Draw(0, 1, 0, 1);
  EXPECT_EQ(s_Log,
            "item held, item held, item held, 3 shown before the chara, "
            "shot held, shot held, 2 shown before the front blocks, ");
}

TEST_F(PlayBatchTest, BatchedPictureEqualsTheUnbatchedOne) {
  DDFill(&g_BackBuffer, 9);
  world->scene->Draw(0, 1, 0, 1);
  const std::vector<DWORD> batched = Pixels(&g_BackBuffer);
  cItemObj &icon = g_ItemList.front();
  EXPECT_EQ(Pixel(&g_BackBuffer, icon.m_rcDraw.left + 2, icon.m_rcDraw.top + 2), Dev(25)) << "the icon over its item";
  EXPECT_EQ(Pixel(&g_BackBuffer, icon.m_rcDraw.left + 20, icon.m_rcDraw.top + 20), Dev(21));
  g_PlayDraw.pfnItem = PlainItem;
  g_PlayDraw.pfnAttack = PlainAttack;
  DDFill(&g_BackBuffer, 9);
  world->scene->Draw(0, 1, 0, 1);
  EXPECT_EQ(Pixels(&g_BackBuffer), batched);
}

}  // namespace
