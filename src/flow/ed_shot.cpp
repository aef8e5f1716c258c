/*
 * Stores, repairs and creates shot records, and works out launch offsets from them. On loading,
 * cRecord fills the members through the field table, version steps derive what older files lack,
 * and CheckIndex corrects values out of range. Saving runs the same check before anything is
 * written.
 */
#include "flow/ed_shot.h"

#include "data/project_links.h"

cEdShot::cEdShot() {}
cEdShot::cEdShot(const cEdShot &src) : cRecord() { *this = src; }
cEdShot &cEdShot::operator=(const cEdShot &src) = default;

void cEdShot::BuildFieldTable(int nVersion) {
  ClearTables();
  AddField(&m_byCount);
  AddField(&m_byFormation);
  AddField(m_sFormParam, 3);
  AddField(&m_byOptA, 1, nVersion >= 671);
  AddField(&m_byDir);
  AddField(&m_byOptB);
  AddField(&m_byTargetSlot, 1, nVersion >= 767);
  AddField(&m_sAngle);
  AddField(&m_sAngleAdd);
  AddField(&m_bAngleMirror, 1, nVersion >= 158);
  AddField(&m_sSpread);
  AddField(&m_byOptC);
  AddField(&m_byClones);
  AddField(&m_sOffsetX);
  AddField(&m_sOffsetXAdd);
  AddField(&m_sOffsetY);
  AddField(&m_sOffsetYAdd);
  AddField(&m_bMirrorOffsetX);
  AddField(&m_bMirrorOffsetY);
  AddField(&m_sGraphic);
  AddField(&m_byZ);
  AddField(&m_bInvisible);
  AddField(&m_bOwnerForce);
  AddField(&m_byForce);
  AddField(&m_byOptD);
  AddField(&m_bySize);
  AddField(&m_byOptE);
  AddField(&m_byMotion);
  AddField(m_sMotionParam, 3);
  AddField(&m_byTargetSlot2, 1, nVersion >= 767);
  AddField(&m_bFollowScroll, 1, nVersion >= 211);
  AddField(&m_sSpeed);
  AddField(&m_sSpeedAdd);
  AddField(&m_bAccel, 1, nVersion >= 213);
  AddField(&m_sAccel, 1, nVersion >= 213);
  AddField(&m_sAccelAdd, 1, nVersion >= 213);
  AddField(&m_sRange);
  AddField(&m_bRangeLimit);
  AddField(&m_sRangeAdd);
  AddField(&m_bStopAtRange);
  AddField(&m_bLifeLimit);
  AddField(&m_sLife);
  AddField(&m_sLifeAdd);
  AddField(&m_byBlockHit);
  AddField(&m_bPierce);
  AddField(&m_bPierce2, 1, nVersion >= 636);
  AddField(&m_bHitAttacks);
  AddField(&m_byVanish);
  AddField(&m_nPower);
  AddField(&m_sOptF);
  AddField(&m_byImpact);
  AddField(&m_sHitEffect);
  AddField(&m_byItemPalette);
  AddField(&m_sItem);
  AddField(&m_byBlockMode);
  AddField(&m_byOptG);
  AddField(&m_byOptH, 1, nVersion >= 197);
  AddField(&m_bySummonPalette);
  AddField(&m_sSummonIndex);
  AddField(&m_byForceMode);
  AddField(&m_byOptI);
  AddField(&m_bReverseFacing);
  AddField(&m_bFireHitFlows, 1, nVersion >= 762);
  AddField(&m_byHitFlowId, 1, nVersion >= 762);
}

void cEdShot::Load(cFile &f) {
  cRecord::Load(f);
  const uint32_t v = g_FileVersion;
  if (v < 782) {
    if (v < 158) m_bAngleMirror = 0;
    // Copies a value the base load has just read, so it cannot run earlier: a version 180 file
    // with m_byOptG 3 ends with m_byOptH 3.
    if (v < 197) m_byOptH = m_byOptG;
    // Older editors let the homing motions follow the scroll without asking.
    if (v < 212) m_bFollowScroll = (m_byMotion >= 4 && m_byMotion <= 7) ? 1 : 0;
    if (v < 213) {
      m_bAccel = 0;
      m_sAccel = 0;
      m_sAccelAdd = 0;
    }
    // Files before 636 store only m_bPierce, so its value serves for both flags.
    if (v < 636) m_bPierce2 = m_bPierce;
    if (v <= 670) m_byOptA = 0;
  }
  // Stands outside the version block, so files of the current version are checked too.
  CheckIndex();
}

void cEdShot::Save(cFile &f) {
  CheckIndex();
  cRecord::Save(f);
}

void cEdShot::CheckIndex() {
  // The cast turns bytes 128 to 255 negative: 200 reads as -56 and becomes 1, just as 0 does.
  // Sizes 1 to 127 stay.
  if ((int8_t)m_bySize <= 0) m_bySize = 1;
  if (DbIndexOutside(DBTABLE_EFFECT, m_sHitEffect)) m_sHitEffect = 0;
}

// The sum is made in double, so a large n does not wrap at 16 bits. With m_sOffsetX 10,
// m_sOffsetXAdd 4 and n 2 it gives 18, or -18 when s is 1 and the mirror flag is set.
double cEdShot::CalcOffsetX(int n, int s) const {
  double d = (double)m_sOffsetX + (double)n * m_sOffsetXAdd;
  return (s == 1 && m_bMirrorOffsetX) ? -d : d;
}

// m_bMirrorOffsetY starts at 0, so a new record keeps the same vertical offset for both values of
// s.
double cEdShot::CalcOffsetY(int n, int s) const {
  double d = (double)m_sOffsetY + (double)n * m_sOffsetYAdd;
  return (s == 1 && m_bMirrorOffsetY) ? -d : d;
}

// Replaces the pointer's record instead of resetting it in place, so another holder of the old one
// is unaffected.
void MakeEdShot(std::shared_ptr<cEdShot> &p) { p = std::make_shared<cEdShot>(); }
