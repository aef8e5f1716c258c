// The tests' own copies of the flow records' layouts, in file order (member, bytes
// per element, elements, first version), and files of older versions written by them,
// never by the records' own tables: a field the production code moves, resizes or
// gates wrongly shows as a failed test.
#pragma once

#include <string>
#include <vector>

#include "flow/ed_flow.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "record_bytes.h"

// A row's place is the field's place in the file, so rows must not be sorted or grouped by
// version. A first version of 0 means the field is in files of all versions. Those rows add up to
// 48 bytes; the five gated ones are single bytes, giving 52 from version 162 and 53 from 767. A
// gated byte shifts what follows it: m_dInertia begins 40 bytes into the fields of the oldest
// files, but 43 bytes in from version 162.
inline const std::vector<LAYOUTROW<cEdMove>> g_MoveRows = {
    LAYOUT_ROW(cEdMove, m_byPosMode, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_byDir, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_sAngle, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sAngleAdd, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_bAngleMirror, 1, 1, 158),
    LAYOUT_ROW(cEdMove, m_bUseTargetX, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bUseTargetY, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_sTargetXBl, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sTargetYBl, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sTargetXDot, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sTargetYDot, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_byCoordBase, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bCalcArrival, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bLockX, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bLockY, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bMirrorX, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bMirrorY, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bFollowFacing, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bStopAtTarget, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_bKeepFacing, 1, 1, 162),
    LAYOUT_ROW(cEdMove, m_byTiming, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_sSpeed, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sSpeedAdd, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sDistance, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sDistanceAdd, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_byDistUnit, 1, 1, 159),
    LAYOUT_ROW(cEdMove, m_sHomingLag, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_sHomingLagAdd, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_bInertia, 1, 1, 0),
    LAYOUT_ROW(cEdMove, m_sMaxSpeed, 2, 1, 0),
    LAYOUT_ROW(cEdMove, m_dInertia, 8, 1, 0),
    LAYOUT_ROW(cEdMove, m_bNoMoveAnime, 1, 1, 162),
    LAYOUT_ROW(cEdMove, m_byTargetSlot, 1, 1, 767),
};

// Fields of later versions stand among the old ones, not at the end: m_byOptA of 671 comes before
// m_byDir, which is in all versions. The three acceleration rows came together in 213 and add 1 +
// 2 + 2 = 5 bytes. The two parameter rows hold three elements of 2 bytes, 6 bytes each.
// m_bRangeLimit lies between m_sRange and m_sRangeAdd, while m_bLifeLimit comes before both of its
// values; that difference belongs to the format and must stay.
inline const std::vector<LAYOUTROW<cEdShot>> g_ShotRows = {
    LAYOUT_ROW(cEdShot, m_byCount, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byFormation, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sFormParam, 2, 3, 0),
    LAYOUT_ROW(cEdShot, m_byOptA, 1, 1, 671),
    LAYOUT_ROW(cEdShot, m_byDir, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptB, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byTargetSlot, 1, 1, 767),
    LAYOUT_ROW(cEdShot, m_sAngle, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sAngleAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_bAngleMirror, 1, 1, 158),
    LAYOUT_ROW(cEdShot, m_sSpread, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptC, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byClones, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sOffsetX, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sOffsetXAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sOffsetY, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sOffsetYAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_bMirrorOffsetX, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bMirrorOffsetY, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sGraphic, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byZ, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bInvisible, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bOwnerForce, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byForce, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptD, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bySize, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptE, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byMotion, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sMotionParam, 2, 3, 0),
    LAYOUT_ROW(cEdShot, m_byTargetSlot2, 1, 1, 767),
    LAYOUT_ROW(cEdShot, m_bFollowScroll, 1, 1, 211),
    LAYOUT_ROW(cEdShot, m_sSpeed, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sSpeedAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_bAccel, 1, 1, 213),
    LAYOUT_ROW(cEdShot, m_sAccel, 2, 1, 213),
    LAYOUT_ROW(cEdShot, m_sAccelAdd, 2, 1, 213),
    LAYOUT_ROW(cEdShot, m_sRange, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_bRangeLimit, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sRangeAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_bStopAtRange, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bLifeLimit, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sLife, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_sLifeAdd, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byBlockHit, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bPierce, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bPierce2, 1, 1, 636),
    LAYOUT_ROW(cEdShot, m_bHitAttacks, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byVanish, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_nPower, 4, 1, 0),
    LAYOUT_ROW(cEdShot, m_sOptF, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byImpact, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sHitEffect, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byItemPalette, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sItem, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byBlockMode, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptG, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptH, 1, 1, 197),
    LAYOUT_ROW(cEdShot, m_bySummonPalette, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_sSummonIndex, 2, 1, 0),
    LAYOUT_ROW(cEdShot, m_byForceMode, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_byOptI, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bReverseFacing, 1, 1, 0),
    LAYOUT_ROW(cEdShot, m_bFireHitFlows, 1, 1, 762),
    LAYOUT_ROW(cEdShot, m_byHitFlowId, 1, 1, 762),
};

// Eight single bytes are in files of all versions. m_bBindPartner makes it 9 bytes from 762 and
// m_byPartnerSlot 10 from 767, both in front of the two key fields, which move back accordingly.
inline const std::vector<LAYOUTROW<cEdFlow>> g_FlowRows = {
    LAYOUT_ROW(cEdFlow, m_byId, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_byGroup, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_bTestPlayOnly, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_byCondMode, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_bCondOnce, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_byTrigger, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_bBindPartner, 1, 1, 762),
    LAYOUT_ROW(cEdFlow, m_byPartnerSlot, 1, 1, 767),
    LAYOUT_ROW(cEdFlow, m_byKeyGap, 1, 1, 0),
    LAYOUT_ROW(cEdFlow, m_byKeyMode, 1, 1, 0),
};
// The flow's one string, its name, came in after 675.
constexpr uint32_t kFirstFlowNameVersion = 676;

// No row is gated, so these fields take the same 12 bytes in any version: 1 + 1 + 2 + 2 + 1 + 2 +
// 1 + 2. The command's parameters are not among them and have to be written separately.
inline const std::vector<LAYOUTROW<cEdFlowCmd>> g_FlowCmdRows = {
    LAYOUT_ROW(cEdFlowCmd, m_byList, 1, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_byKind, 1, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_sTime, 2, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_sTimeAdd, 2, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_byParallel, 1, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_sSound, 2, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_bSoundOnScreen, 1, 1, 0),
    LAYOUT_ROW(cEdFlowCmd, m_sAnime, 2, 1, 0),
};

// A flow's field and string blocks as a file of nVersion holds them.
inline cBytes &WriteFlowHead(cBytes &out, const cEdFlow &f, uint32_t nVersion) {
  // The fields come first, then a count of strings and the strings themselves. The buffer is
  // returned so that the caller can append the rest of the flow in the same expression.
  WriteFieldBlock(out, g_FlowRows, f, nVersion);
  // The count is written even when there is no string. At 675 it is 0 and the name in f is
  // dropped; at 676 it is 1 and the name follows.
  if (nVersion < kFirstFlowNameVersion) return out.I32(0);
  return out.I32(1).Str(f.m_strName);
}

// A flow of nVersion whose three lists (conditions, key conditions, commands) are empty.
inline cBytes &WriteEmptyFlow(cBytes &out, const cEdFlow &f, uint32_t nVersion) {
  // The zeros are the lengths of the three lists, in the order named above. An empty list still
  // takes its count.
  return WriteFlowHead(out, f, nVersion).I32(0).I32(0).I32(0);
}

// A command's field and string blocks as a file of nVersion holds them.
inline cBytes &WriteFlowCmdHead(cBytes &out, const cEdFlowCmd &c, uint32_t nVersion) {
  // The one string is written in all versions, also when it is empty, unlike the flow's name. What
  // follows the head is left to the caller.
  return WriteFieldBlock(out, g_FlowCmdRows, c, nVersion).I32(1).Str(c.m_strText);
}

// A movement record of nVersion (it holds no strings).
inline cBytes &WriteEdMove(cBytes &out, const cEdMove &m, uint32_t nVersion) {
  // The zero is the string count, which the record carries although it has no strings.
  return WriteFieldBlock(out, g_MoveRows, m, nVersion).I32(0);
}
