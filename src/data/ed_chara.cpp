/*
 * Reads, upgrades, repairs and writes chara definitions, and computes the offsets of their copies.
 * Loading runs in a fixed order: stored values, removal of test-play flows, conversion of older
 * versions, inheritance from a palette entry, then validation. Each step relies on the one before,
 * since the inherit flags must match the current group table before they are applied and inherited
 * values need checking too. Saving validates the chara in place first.
 */
#include "data/ed_chara.h"

#include <algorithm>

#include "data/common_palette.h"
#include "data/project_links.h"

// Property groups a chara takes from its source, by flag index.
const CHARAINHERIT g_CharaInheritTable[kCharaInheritGroups] = {
    [](cEdChara &d, const cEdChara &s) { d.m_strName = s.m_strName; },
    [](cEdChara &d, const cEdChara &s) { d.m_byControl = s.m_byControl; d.m_byPlayerNo = s.m_byPlayerNo; },
    [](cEdChara &d, const cEdChara &s) { d.m_byGroup = s.m_byGroup; },
    [](cEdChara &d, const cEdChara &s) { d.m_byCid = s.m_byCid; },
    [](cEdChara &d, const cEdChara &s) { d.m_Conds = s.m_Conds; d.m_byCondMode = s.m_byCondMode; d.m_byCondOnce = s.m_byCondOnce; },
    [](cEdChara &d, const cEdChara &s) { d.m_byFacing = s.m_byFacing; },
    [](cEdChara &d, const cEdChara &s) { d.m_cCloneCount = s.m_cCloneCount; },
    [](cEdChara &d, const cEdChara &s) { d.m_sCloneXBase = s.m_sCloneXBase; d.m_sCloneXStep = s.m_sCloneXStep; d.m_byCloneXMirror = s.m_byCloneXMirror; },
    [](cEdChara &d, const cEdChara &s) { d.m_sCloneYBase = s.m_sCloneYBase; d.m_sCloneYStep = s.m_sCloneYStep; d.m_byCloneYMirror = s.m_byCloneYMirror; },
    [](cEdChara &d, const cEdChara &s) { d.m_byGraphicKind = s.m_byGraphicKind; d.m_sGraphic = s.m_sGraphic; d.m_sGraphicRow = s.m_sGraphicRow; },
    [](cEdChara &d, const cEdChara &s) { d.m_sAnimeSet = s.m_sAnimeSet; },
    [](cEdChara &d, const cEdChara &s) { d.m_byZ = s.m_byZ; },
    [](cEdChara &d, const cEdChara &s) { d.m_byTransparent = s.m_byTransparent; },
    [](cEdChara &d, const cEdChara &s) { d.m_sCharaEffect = s.m_sCharaEffect; d.m_byCharaEffectMode = s.m_byCharaEffectMode; d.m_byCharaEffectLoop = s.m_byCharaEffectLoop; },
    [](cEdChara &d, const cEdChara &s) { d.m_sDeathEffect = s.m_sDeathEffect; d.m_byDeathEffectMode = s.m_byDeathEffectMode; },
    [](cEdChara &d, const cEdChara &s) { d.m_byMarkShow = s.m_byMarkShow; d.m_sMark = s.m_sMark; },
    [](cEdChara &d, const cEdChara &s) { d.m_byFixedFacing = s.m_byFixedFacing; },
    [](cEdChara &d, const cEdChara &s) { d.m_byFly = s.m_byFly; },
    [](cEdChara &d, const cEdChara &s) { d.m_byInvincible = s.m_byInvincible; d.m_byInvincibleBlink = s.m_byInvincibleBlink; },
    [](cEdChara &d, const cEdChara &s) { d.m_byBlockChara = s.m_byBlockChara; },
    [](cEdChara &d, const cEdChara &s) { d.m_byGiant = s.m_byGiant; },
    [](cEdChara &d, const cEdChara &s) { d.m_bySyncScroll = s.m_bySyncScroll; },
    [](cEdChara &d, const cEdChara &s) { d.m_bySightShape = s.m_bySightShape; d.m_bySight = s.m_bySight; },
    [](cEdChara &d, const cEdChara &s) { d.m_nMhp = s.m_nMhp; },
    [](cEdChara &d, const cEdChara &s) { d.m_nMsp = s.m_nMsp; },
    [](cEdChara &d, const cEdChara &s) { d.m_byHitRange = s.m_byHitRange; },
    [](cEdChara &d, const cEdChara &s) { d.m_nPower = s.m_nPower; },
    [](cEdChara &d, const cEdChara &s) { d.m_cImp = s.m_cImp; },
    [](cEdChara &d, const cEdChara &s) { d.m_sAttackEffect = s.m_sAttackEffect; },
    [](cEdChara &d, const cEdChara &s) { d.m_nDef = s.m_nDef; },
    [](cEdChara &d, const cEdChara &s) { d.m_byImpd = s.m_byImpd; },
    [](cEdChara &d, const cEdChara &s) { d.m_sStop = s.m_sStop; },
    [](cEdChara &d, const cEdChara &s) { d.m_byActiveArea = s.m_byActiveArea; d.m_byActivation = s.m_byActivation; },
    [](cEdChara &d, const cEdChara &s) { d.m_sGroupNo = s.m_sGroupNo; d.m_byGroupLink = s.m_byGroupLink; },
    [](cEdChara &d, const cEdChara &s) { d.m_nGetsc = s.m_nGetsc; },
    [](cEdChara &d, const cEdChara &s) { d.m_bySpare = s.m_bySpare; },
    [](cEdChara &d, const cEdChara &s) {
      // An empty source list becomes one default flow instead of none. Validate, which Load runs
      // afterwards, removes flows that report themselves empty.
      d.m_Flows = s.m_Flows;
      if (d.m_Flows.empty()) d.m_Flows.resize(1);
    },
};

// A new chara has one cleared flag for each group of g_CharaInheritTable, so it inherits nothing.
cEdChara::cEdChara() {
  m_InheritFlags.assign(kCharaInheritGroups, 0);
}
// Copying starts from a default base and then runs the assignment operator, so both ways of
// copying share one path.
cEdChara::cEdChara(const cEdChara &src) : cEdDef() { *this = src; }
cEdChara &cEdChara::operator=(const cEdChara &src) = default;
cEdChara::~cEdChara() = default;

// Assigning a fresh chara also resets the position, item link, inherit flags, conditions and
// flows, not just the registered fields.
void cEdChara::SetDefault() { *this = cEdChara(); }

// The fields with a version test are those that older files lack. The limits 168, 196, 201, 210
// and 285 match the ones in Load that supply the missing values, so the two places must change
// together.
void cEdChara::BuildFieldTable(int nVersion) {
  ClearTables();
  AddField(&m_bySrcKind);
  AddField(&m_sSrcIndex);
  AddString(&m_strName);
  AddField(&m_byCondMode);
  AddField(&m_byCondOnce);
  AddField(&m_byFacing);
  AddField(&m_cCloneCount);
  AddField(&m_sCloneXBase);
  AddField(&m_sCloneXStep);
  AddField(&m_sCloneYBase);
  AddField(&m_sCloneYStep);
  AddField(&m_byCloneXMirror);
  AddField(&m_byCloneYMirror);
  AddField(&m_sGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_sGraphicRow);
  AddField(&m_sAnimeSet);
  AddField(&m_byZ);
  AddField(&m_byTransparent);
  AddField(&m_sCharaEffect);
  AddField(&m_byCharaEffectMode, 1, nVersion >= 196);
  AddField(&m_byCharaEffectLoop);
  AddField(&m_sDeathEffect);
  AddField(&m_byDeathEffectMode, 1, nVersion >= 196);
  AddField(&m_byMarkShow);
  AddField(&m_sMark);
  AddField(&m_byControl);
  AddField(&m_byPlayerNo);
  AddField(&m_byGroup);
  AddField(&m_byCid);
  AddField(&m_byFly);
  AddField(&m_byFixedFacing);
  AddField(&m_byInvincible);
  AddField(&m_byInvincibleBlink, 1, nVersion >= 285);
  AddField(&m_byBlockChara);
  AddField(&m_byGiant);
  AddField(&m_bySyncScroll, 1, nVersion >= 210);
  AddField(&m_bySightShape);
  AddField(&m_bySight);
  AddField(&m_nMhp);
  AddField(&m_nMsp);
  AddField(&m_sStop);
  AddField(&m_byHitRange, 1, nVersion >= 201);
  AddField(&m_nPower);
  AddField(&m_cImp);
  AddField(&m_sAttackEffect);
  AddField(&m_nDef, 1, nVersion >= 168);
  AddField(&m_byImpd);
  AddField(&m_nGetsc);
  AddField(&m_bySpare);
  AddField(&m_byGroupLink);
  AddField(&m_sGroupNo);
  AddField(&m_byActiveArea);
  AddField(&m_byActivation);
}

// A property group that a version introduced gets its own flag at nIndex, set,
// so an old chara inherits the new property from its source.
static void InsertInheritFlag(cVector<uint8_t> &flags, int nIndex) {
  // Brings the list to the current 37 groups first, padding a shorter one with zeros, so the shift
  // below stays in range.
  flags.resize(kCharaInheritGroups, 0);
  // Runs from the back so each flag is moved before it is overwritten. Inserting at 24 moves 24 to
  // 25 and so on up to 35 to 36; the former last flag drops off.
  for (int k = kCharaInheritGroups - 1; k > nIndex; --k) flags.At(k) = flags.At(k - 1);
  flags.At(nIndex) = 1;
}

void cEdChara::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  f.ReadValue(m_sX);
  f.ReadValue(m_sY);
  f.ReadValue(m_nItemLink);
  if (!LoadInheritFlags(f) || !LoadCondVector(this, m_Conds, f) || !LoadFlowVector(this, m_Flows, f)) return;
  // Filters the chara's own flows before Inherit; a list copied from the source later is not
  // filtered again here.
  if (!KeepTestPlayFlows()) RemoveTestPlayFlows(m_Flows);
  const uint32_t v = g_FileVersion;
  // The version limits inside all lie below 782, so newer files skip the whole upgrade.
  if (v < 782) {
    // The insertions must run from the oldest version to the newest, because each index is the
    // position at that stage. The flag put at 27 here moves to 28 when 24 is inserted and to 29
    // when 21 is inserted, which is the m_nDef entry of g_CharaInheritTable.
    if (v < 168) {
      m_nDef = 0;
      InsertInheritFlag(m_InheritFlags, 27);
    }
    // Both modes belong to the existing effect groups 13 and 14, so no flag is inserted for them.
    if (v < 196) {
      m_byCharaEffectMode = 0;
      m_byDeathEffectMode = 0;
    }
    if (v < 201) {
      m_byHitRange = 0;
      InsertInheritFlag(m_InheritFlags, 24);
    }
    // Matters for versions 201 to 205, as older files have just been set to 0. A stored 2 becomes
    // 3, the 32×32 entry of g_HitRangeLabels.
    if (v < 206 && m_byHitRange >= 2) m_byHitRange++;
    if (v < 210) {
      m_bySyncScroll = 0;
      InsertInheritFlag(m_InheritFlags, 21);
    }
    RenumberOldShotGraphic(m_byGraphicKind, m_sGraphic);
    // Older files get 1 although a new chara starts at 0. The field shares group 18 with
    // m_byInvincible, so the flags stay as they are.
    if (v < 285) m_byInvincibleBlink = 1;
  }
  // Runs after the upgrade so that newly inserted flags already pull their properties from the
  // source.
  Inherit();
  Validate();
}

// Validates the chara itself, not a copy, so saving can change values and remove empty flows in
// memory. The order of writes must match Load.
void cEdChara::Save(cFile &f) {
  Validate();
  cRecord::Save(f);
  f.WriteValue(m_sX);
  f.WriteValue(m_sY);
  f.WriteValue(m_nItemLink);
  SaveInheritFlags(f);
  SaveCondVector(m_Conds, f);
  SaveRecordList(f, m_Flows);
}

void cEdChara::Inherit() { InheritFrom(*this, &g_CommonPalette.m_Charas, g_StagePalette.pCharas, g_CharaInheritTable); }

void cEdChara::Validate() {
  ValidateSource((int)g_CommonPalette.m_Charas.size(), StageListSize(g_StagePalette.pCharas));
  // An exclusive graphic outside its table falls back to entry 1, unlike the references below,
  // which fall back to 0. With no database linked, these table checks change nothing.
  if (m_byGraphicKind == 4 && DbIndexOutside(DBTABLE_CHARAEXC, m_sGraphic)) m_sGraphic = 1;
  // Read as signed, so bytes from 128 up count as negative: 200 is -56 and becomes 1. The result
  // lies between 1 and 127.
  if ((int8_t)m_byGiant <= 0) m_byGiant = 1;
  if (DbIndexOutside(DBTABLE_ANIMESET, m_sAnimeSet)) m_sAnimeSet = 0;
  if (DbIndexOutside(DBTABLE_CHARAEFFECT, m_sCharaEffect)) m_sCharaEffect = 0;
  if (DbIndexOutside(DBTABLE_CHARAEFFECT, m_sDeathEffect)) m_sDeathEffect = 0;
  if (DbIndexOutside(DBTABLE_EFFECT, m_sAttackEffect)) m_sAttackEffect = 0;
  // Control 0 is the player, who can be neither a block chara nor have copies.
  if (m_byControl == 0) {
    m_byBlockChara = 0;
    m_cCloneCount = 0;
  }
  for (auto &flow : m_Flows) flow.CheckDbIndex();
  // The remaining flows keep their order, but their indexes can shift, and the list may end up
  // empty.
  m_Flows.erase(std::remove_if(m_Flows.begin(), m_Flows.end(), [](const cEdFlow &fl) { return fl.IsEmpty(); }),
                m_Flows.end());
}

void cEdChara::CheckDefIndex() {
  for (auto &flow : m_Flows) flow.CheckDefIndex();
}

// Mirroring negates the whole offset, base included. With base 16 and step 32, copy 2 is at 80, or
// at -80 when mirrored.
double cEdChara::GetCloneX(int i, int nFacing) const {
  double d = (double)i * m_sCloneXStep + m_sCloneXBase;
  return (m_byCloneXMirror && nFacing == 1) ? -d : d;
}

// The vertical offset is also flipped by the horizontal facing: its own mirror flag and nFacing 1
// are both needed.
double cEdChara::GetCloneY(int i, int nFacing) const {
  double d = (double)i * m_sCloneYStep + m_sCloneYBase;
  return (m_byCloneYMirror && nFacing == 1) ? -d : d;
}
