#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/hit_grid.h"
#include "test_support.h"

namespace {

struct GRIDRAND : TESTRAND {
  // A coordinate: mostly on the grid, some beside it, a few far off or not a number.
  double Coord(int nDots) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (Next(40)) {
      case 0: return -1e300;
      case 1: return 1e300;
      case 2: return std::nan("");
      case 3: return inf;
      case 4: return -inf;
      case 5: return -Next(200) - 0.5;
      case 6: return nDots + Next(200) + 0.25;
      default: return Next(nDots) + Next(4) * 0.25;
    }
  }
  HITRECT Rect(int w, int h) {
    HITRECT r;
    r.left = Coord(w), r.top = Coord(h);
    // Most are boxes of up to ten blocks; some inverted, some a single point.
    r.right = Next(8) == 0 ? Coord(w) : r.left + Next(320) - (Next(6) == 0 ? 340 : 0);
    r.bottom = Next(8) == 0 ? Coord(h) : r.top + Next(320) - (Next(6) == 0 ? 340 : 0);
    return r;
  }
};

}  // namespace

// Every rectangle that overlaps the question (tested either way round, as the
// callers do) is answered, once, ascending, and none at or below the number
// asked after; grids of a few rectangles and of many, on small and large
// stages, with rectangles on, beside and far from them, spread over the stage
// or gathered in a corner or a band of it.
TEST(HitGrid, AnswersEveryOverlapOnceAscending) {
  struct CASE {
    int w, h, nRects;
    int rx, ry, rw, rh;  // where the rectangles are drawn (the questions: over the whole stage)
  } cases[] = {{640, 480, 3, 0, 0, 640, 480},          {6400, 960, 200, 0, 0, 6400, 960},
               {6400, 960, 900, 0, 0, 6400, 960},      {32000, 3200, 60, 0, 0, 32000, 3200},
               {1, 1, 20, 0, 0, 1, 1},                 {100, 40000, 150, 0, 0, 100, 40000},
               {6400, 960, 200, 0, 900, 6400, 40},     {6400, 960, 100, 3000, 500, 300, 200},
               {6400, 960, 30, 6300, 930, 100, 30}};
  for (const CASE &c : cases) {
    GRIDRAND rnd{{(uint32_t)(c.w * 31 + c.nRects)}};
    cHitGrid grid;
    std::vector<HITRECT> rects;
    grid.Begin(c.w, c.h);
    for (int i = 0; i < c.nRects; ++i) {
      HITRECT r = rnd.Rect(c.rw, c.rh);
      r.left += c.rx, r.right += c.rx, r.top += c.ry, r.bottom += c.ry;
      rects.push_back(r);
      grid.Add(i * 3 + 1, rects.back());
    }
    grid.Finish();
    cVector<int> out;
    for (int q = 0; q < 400; ++q) {
      HITRECT r = rnd.Rect(c.w, c.h);
      int after = rnd.Next(3) == 0 ? rnd.Next(c.nRects * 3) : -1;
      grid.Query(r, out, after);
      std::vector<int> got(out.begin(), out.end()), want;
      for (int i = 0; i < c.nRects; ++i)
        if (i * 3 + 1 > after && (r.Overlaps(rects[(size_t)i]) || rects[(size_t)i].Overlaps(r))) want.push_back(i * 3 + 1);
      for (size_t k = 1; k < got.size(); ++k) ASSERT_LT(got[k - 1], got[k]) << c.w << "x" << c.h << " query " << q;
      for (int id : got) ASSERT_GT(id, after);
      // Candidates may be more than the overlaps, never fewer.
      size_t k = 0;
      for (int id : want) {
        while (k < got.size() && got[k] < id) ++k;
        ASSERT_TRUE(k < got.size() && got[k] == id)
            << c.w << "x" << c.h << " query " << q << " misses " << id << " (" << r.left << "," << r.top << ","
            << r.right << "," << r.bottom << ")";
      }
    }
  }
}

// A question with a NaN edge can still overlap, one way round: it is never
// taken for one that lies beside the rectangles.
TEST(HitGrid, AQuestionWithANaNEdgeIsNeverBeside) {
  const double nan = std::nan("");
  cHitGrid grid;
  grid.Begin(6400, 960);
  grid.Add(0, {100, 100, 140, 140});
  grid.Add(1, {300, 500, 340, 540});
  grid.Finish();
  const HITRECT questions[] = {{5, 0, nan, 10}, {nan, 0, 5, 10}, {0, 5, 10, nan}, {0, nan, 10, 5}};
  cVector<int> out;
  for (const HITRECT &q : questions) {
    grid.Query(q, out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{0, 1}));
  }
}
