// A chara's records of the charas that relate to it (those that hold it in a
// target slot, those it summoned): kept in the order they came, each once,
// whether the list is short and searched or long and mapped, and cleared from
// the others' slots when the chara goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/chara.h"
#include "engine/engine_world.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

// The records in order, holes left out: "<referrer's number>:<relation>".
std::string Records(const cCharaBase &c) {
  std::string s;
  for (const CHARAREF &r : c.m_vecRef)
    if (r.pChara) s += std::to_string(r.pChara->m_nId) + ":" + std::to_string(r.nRelation) + " ";
  return s;
}

struct REFCASE {
  const char *name;
  int nReferrers;  // charas 1 .. n hold the target in slot 0
};

class CharaRefs : public ::testing::TestWithParam<REFCASE> {};

// The referrers take the target in slot 0 in order; chara 2 is also its
// child (relation 4). Then 1 takes it again, 3 and every one from 5 on whose
// number 3 does not divide leave it for none, 2 takes it in slot 1 too, and 1
// leaves it: the records left keep their order, 2:1 comes last.
TEST_P(CharaRefs, RecordsKeepTheirOrderEachOnce) {
  const REFCASE &rc = GetParam();
  cVector<cChara> charas((size_t)rc.nReferrers + 1);
  for (int i = 0; i <= rc.nReferrers; ++i) {
    charas[(size_t)i].m_nId = i;
    charas[(size_t)i].m_vecTarget.assign(4, nullptr);
  }
  cChara &target = charas[0];
  for (int i = 1; i <= rc.nReferrers; ++i) {
    charas[(size_t)i].SetTargetSlot(0, &target, 1);
    if (i == 2) {
      target.AddRef(&charas[2], 4);
      charas[2].m_pParent = &target;
    }
  }
  charas[1].SetTargetSlot(0, &target, 1);
  for (int i = 3; i <= rc.nReferrers; ++i)
    if (i == 3 || (i >= 5 && i % 3 != 0)) charas[(size_t)i].SetTargetSlot(0, nullptr, 1);
  charas[2].SetTargetSlot(1, &target, 1);
  charas[1].SetTargetSlot(0, nullptr, 1);
  std::string expected = "2:0 2:4 ";
  for (int i = 4; i <= rc.nReferrers; ++i)
    if (i == 4 || i % 3 == 0) expected += std::to_string(i) + ":0 ";
  expected += "2:1 ";
  EXPECT_EQ(Records(target), expected);
  EXPECT_TRUE(target.HasRef(&charas[2], 1));
  EXPECT_FALSE(target.HasRef(&charas[1], 0));
  // Going, the target clears every slot that still holds it, and its child's parent.
  target.Detach();
  for (int i = 1; i <= rc.nReferrers; ++i)
    for (int s = 0; s < 4; ++s) EXPECT_EQ(charas[(size_t)i].m_vecTarget[(size_t)s], nullptr) << i << " slot " << s;
  EXPECT_EQ(charas[2].m_pParent, nullptr);
  for (cChara &c : charas) c.m_bDetached = 1;
}

// Each round every referrer takes the target in slot 0 again, as a seeker
// does each step; between rounds some leave it for none (and come back at
// the end), some lose their record behind their back, and the list closes up
// its holes. A referrer that finds its record keeps it where it is; one that
// lost it is recorded again at the end. The records follow a plain list of
// numbers kept beside them, with the flow check holding every record found
// where it last was to a search of the list.
TEST_P(CharaRefs, ATargetTakenAgainEachStepKeepsOneRecordWhereverItsListMovedIt) {
  const REFCASE &rc = GetParam();
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  cVector<cChara> charas((size_t)rc.nReferrers + 1);
  for (int i = 0; i <= rc.nReferrers; ++i) {
    charas[(size_t)i].m_nId = i;
    charas[(size_t)i].m_vecTarget.assign(4, nullptr);
  }
  cChara &target = charas[0];
  std::vector<int> model;  // the referrers' numbers in the order of their records
  auto takeAgain = [&](int i) {
    charas[(size_t)i].SetTargetSlot(0, &target, 0);
    if (std::find(model.begin(), model.end(), i) == model.end()) model.push_back(i);
  };
  auto drop = [&](int i) { model.erase(std::remove(model.begin(), model.end(), i), model.end()); };
  auto expected = [&] {
    std::string e;
    for (int i : model) e += std::to_string(i) + ":0 ";
    return e;
  };
  for (int round = 0; round < 6; ++round) {
    for (int i = 1; i <= rc.nReferrers; ++i) takeAgain(i);
    ASSERT_EQ(Records(target), expected()) << "round " << round;
    for (int i = 1; i <= rc.nReferrers; ++i) {
      if (i % (round + 2) == 0) {
        charas[(size_t)i].SetTargetSlot(0, nullptr, 1);
        drop(i);
        takeAgain(i);
      } else if (i % (round + 3) == 1) {
        target.RemoveRef(&charas[(size_t)i], 0);
        drop(i);
      }
    }
    if (round % 2) target.MapRefs();
  }
  for (int i = 1; i <= rc.nReferrers; ++i) takeAgain(i);
  EXPECT_EQ(Records(target), expected());
}

INSTANTIATE_TEST_SUITE_P(Lengths, CharaRefs,
                         ::testing::Values(REFCASE{"Short", 5}, REFCASE{"Long", 60}, REFCASE{"Longer", 300}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
