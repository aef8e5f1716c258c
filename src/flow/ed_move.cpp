/*
 * Stores and creates movement records: the field table gives cRecord the members and the file
 * versions that hold them, and Load then sets the fields an older file lacks.
 */
#include "flow/ed_move.h"

cEdMove::cEdMove() {}
cEdMove::cEdMove(const cEdMove &src) : cRecord() { *this = src; }
cEdMove &cEdMove::operator=(const cEdMove &src) = default;

// Entries are addresses of this object's own members. The table is emptied first, since building
// it again would otherwise list fields twice.
void cEdMove::BuildFieldTable(int nVersion) {
  ClearTables();
  AddField(&m_byPosMode);
  AddField(&m_byDir);
  AddField(&m_sAngle);
  AddField(&m_sAngleAdd);
  AddField(&m_bAngleMirror, 1, nVersion >= 158);
  AddField(&m_bUseTargetX);
  AddField(&m_bUseTargetY);
  AddField(&m_sTargetXBl);
  AddField(&m_sTargetYBl);
  AddField(&m_sTargetXDot);
  AddField(&m_sTargetYDot);
  AddField(&m_byCoordBase);
  AddField(&m_bCalcArrival);
  AddField(&m_bLockX);
  AddField(&m_bLockY);
  AddField(&m_bMirrorX);
  AddField(&m_bMirrorY);
  AddField(&m_bFollowFacing);
  AddField(&m_bStopAtTarget);
  AddField(&m_bKeepFacing, 1, nVersion >= 162);
  AddField(&m_byTiming);
  AddField(&m_sSpeed);
  AddField(&m_sSpeedAdd);
  AddField(&m_sDistance);
  AddField(&m_sDistanceAdd);
  AddField(&m_byDistUnit, 1, nVersion >= 159);
  AddField(&m_sHomingLag);
  AddField(&m_sHomingLagAdd);
  AddField(&m_bInertia);
  AddField(&m_sMaxSpeed);
  AddField(&m_dInertia);
  AddField(&m_bNoMoveAnime, 1, nVersion >= 162);
  AddField(&m_byTargetSlot, 1, nVersion >= 767);
}

void cEdMove::Load(cFile &f) {
  cRecord::Load(f);
  const uint32_t v = g_FileVersion;
  // The steps below overwrite members, so they must follow cRecord::Load. A version 160 file keeps
  // its m_bAngleMirror and m_byDistUnit but gets m_bKeepFacing and m_bNoMoveAnime cleared.
  if (v >= 782) return;
  // A new record mirrors the angle; older files never did.
  if (v < 158) m_bAngleMirror = 0;
  if (v < 159) m_byDistUnit = 0;
  if (v < 162) {
    m_bKeepFacing = 0;
    m_bNoMoveAnime = 0;
  }
}

void cEdMove::Save(cFile &f) { cRecord::Save(f); }

void MakeEdMove(std::shared_ptr<cEdMove> &p) { p = std::make_shared<cEdMove>(); }
