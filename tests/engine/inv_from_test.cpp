// A chara's invincibility against single charas: each entry counts down one a
// sub-step and goes at 0 or below; the chara is immune to every id an entry
// holds. The contact pass asks a set of the ids; the entries keep their order.
#include <gtest/gtest.h>

#include <climits>
#include <list>

#include "engine/engine_world.h"
#include "test_support.h"

namespace {

// The rule as a plain list, counted down entry by entry.
struct PLAINLIST {
  std::list<INVFROM> entries;
  void Add(int nId, int nCount) { entries.push_back({nId, nCount}); }
  void Tick() {
    for (auto it = entries.begin(); it != entries.end();) {
      if ((int64_t)it->nCount - 1 <= 0)
        it = entries.erase(it);
      else
        --(it++)->nCount;
    }
  }
  bool Holds(int nId) const {
    for (const INVFROM &e : entries)
      if (e.nId == nId) return true;
    return false;
  }
};

}  // namespace

TEST(InvincibilityList, EntriesLastTheirCountsInTheOrderMade) {
  // Made at tick 0: A for 3, B for 1, C for 0 (it goes at the next tick), A again for 5.
  cInvFromList l;
  l.Add(7, 3), l.Add(8, 1), l.Add(9, 0), l.Add(7, 5);
  EXPECT_EQ(l.size(), 4u);
  EXPECT_TRUE(l.Holds(7) && l.Holds(8) && l.Holds(9));
  EXPECT_FALSE(l.Holds(6));
  l.Tick();  // B and C reach 0
  EXPECT_EQ(l.Entries(), (cVector<INVFROM>{{7, 2}, {7, 4}}));
  EXPECT_FALSE(l.Holds(8) || l.Holds(9));
  l.Tick(), l.Tick();  // the first A goes; the second holds 7 on
  EXPECT_EQ(l.Entries(), (cVector<INVFROM>{{7, 2}}));
  EXPECT_TRUE(l.Holds(7));
  l.Tick(), l.Tick();
  EXPECT_TRUE(l.empty());
  EXPECT_FALSE(l.Holds(7));
}

TEST(InvincibilityList, AnswersAsThePlainListOnRandomRuns) {
  // Counts of every kind (0, negative, the extremes, mixed lengths so that
  // later entries go first), ids close together, repeated and far apart.
  const ScopedValue<int> check{g_bCheckInvFrom, 1};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    TESTRAND rnd{seed};
    cInvFromList l;
    PLAINLIST plain;
    auto far = [&]() { return (rnd.Next(30000) * 30000 + rnd.Next(30000)) * (rnd.Next(2) ? 2 : -2); };
    int nNext = rnd.Next(1000) - 500;
    for (int step = 0; step < 400; ++step) {
      const int kind = rnd.Next(10);
      if (kind < 5) {
        int nId = kind == 0 ? far() : kind == 1 ? nNext - rnd.Next(20) : nNext++;
        if (seed % 7 == 0 && kind == 2) nId = step % 2 ? INT_MAX - rnd.Next(3) : INT_MIN + rnd.Next(3);
        const int counts[] = {0, -3, 1, 2, 5, 9, 30, INT_MAX, INT_MIN};
        const int nCount = seed % 3 == 0 ? counts[rnd.Next(9)] : 4;
        l.Add(nId, nCount);
        plain.Add(nId, nCount);
      } else if (kind < 8) {
        l.Tick();
        plain.Tick();
      }
      const int nAsk = rnd.Next(2) ? nNext - rnd.Next(40) : far();
      ASSERT_EQ(l.Holds(nAsk), plain.Holds(nAsk)) << "seed " << seed << " step " << step;
      ASSERT_EQ(l.size(), plain.entries.size()) << "seed " << seed << " step " << step;
    }
    cVector<INVFROM> ids;
    for (const INVFROM &e : l.Entries()) ids.push_back({e.nId, 0});
    cVector<INVFROM> expect;
    for (const INVFROM &e : plain.entries) expect.push_back({e.nId, 0});
    EXPECT_EQ(ids, expect) << "seed " << seed;
  }
}

// Six charas of force 1 and six of force 2 on one spot, each with power 1 and
// defence 0, no general invincibility and five sub-steps against the same
// chara, at one sub-step a frame. A pair touches in the first sub-step: each
// is damaged by the other, then immune to it until its entry has counted down
// five ticks (the tick comes before the contact pass of a sub-step), so they
// hit again in sub-steps 6 and 11: after 12 frames each chara took three hits
// from each of the six charas of the other force.
TEST(InvincibilityList, ACrowdOnOneSpotHitsEachPairOncePerWait) {
  const ScopedValue<int> check{g_bCheckInvFrom, 1};
  EngineWorld w;
  w.Floor(14);
  w.Hero(1, 13);
  for (int i = 0; i < 12; ++i) {
    cEdChara &c = w.Chara(8, 8, 1 + i % 2);
    c.m_byFly = 1;
    c.m_nPower = 1;
    c.m_nDef = 0;
    c.m_cImp = 0;
    c.m_nMhp = 100;
  }
  w.stage().m_nCharaDamageWait = 0;
  w.stage().m_nCharaSameHitWait = 5;
  w.Start(1);
  for (int f = 0; f < 12; ++f) w.Frame();
  ASSERT_EQ(g_CharaList.size(), 12u);
  for (cChara &c : g_CharaList) {
    EXPECT_EQ(c.m_nHp, 100 - 3 * 6) << c.m_nId;
    // The last hits were in sub-step 11 and sub-step 12 counted them down once.
    EXPECT_EQ(c.m_lstInvFrom.size(), 6u) << c.m_nId;
    for (const INVFROM &e : c.m_lstInvFrom.Entries()) EXPECT_EQ(e.nCount, 4) << c.m_nId;
  }
}
