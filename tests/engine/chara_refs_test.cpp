// A chara's records of the charas that relate to it (those that hold it in a
// target slot, those it summoned): kept in the order they came, each once,
// whether the list is short and searched or long and mapped, and cleared from
// the others' slots when the chara goes.
#include <gtest/gtest.h>

#include <string>

#include "engine/chara.h"
#include "engine/engine_world.h"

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

INSTANTIATE_TEST_SUITE_P(Lengths, CharaRefs,
                         ::testing::Values(REFCASE{"Short", 5}, REFCASE{"Long", 60}, REFCASE{"Longer", 300}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
