// Member names of System.dat for the inspector: the field block, then the
// lists in the order the file holds them.
#include "data/system_data.h"
#include "inspect.h"

// Describes the contents of System.dat as held in a cSystemData. DescribeSystemData names the
// plain fields in one cNames table and passes it to Record, then writes the lists one by one:
// numbers through IntList, texts through StringList, and records through List with a small
// describer for the element. The object is passed in, so nothing here loads a file or touches a
// global; the caller must have loaded it first. F needs the described object to be called r.
#define F(m) Field(&r.m, #m)

static void DescribeStatusItem(const std::string &prefix, cStatusItem &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bShow).F(m_bIcon).F(m_nValueCells).F(m_bShowValue).F(m_nLowValue).F(m_bLowPercent).F(m_strName);
  d.Record(prefix, r, n);
}

// The genre flags follow the body.
static void DescribeRankingConfig(const std::string &prefix, cRankingConfig &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bEnable);
  d.Record(prefix, r, n);
  d.IntList(prefix, "m_byGenre", r.m_byGenre);
}

static void DescribeCmd(const std::string &prefix, cCmd &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bEnable).F(m_strText);
  d.Record(prefix, r, n);
}

static void DescribeIniKey(const std::string &prefix, cIniKey &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nType).F(m_nValue).F(m_strKey).F(m_strValue);
  d.Record(prefix, r, n);
}

// Shared by the title, map and option menus, which are all lists of cCmd; the name argument keeps
// their entries apart in the output.
static void DescribeCmds(const std::string &prefix, const char *name, cVector<cCmd> &list, cDump &d) {
  d.List(prefix, name, list, [&](const std::string &p, cCmd &c) { DescribeCmd(p, c, d); });
}

// Names are tied to addresses in r, so the table is filled on every call. A renamed member stops
// the F line from compiling, whereas the quoted list names further down have to be changed by
// hand.
void DescribeSystemData(const std::string &prefix, cSystemData &r, cDump &d) {
  cDump::cNames n;
  n.F(m_strTitle);
  n.F(m_bExtraLife);
  n.F(m_nExtraLifeScore);
  n.F(m_bPauseHideStage);
  n.F(m_bDigitPicture);
  n.F(m_nFontFace);
  n.F(m_bFontCentre);
  n.F(m_bKeepTestPlayFlows);
  n.F(m_bRecordReplay);
  n.F(m_bTitleMenuPicture);
  n.F(m_bStoryLifeCarry);
  n.F(m_bStoryRetryMenu);
  n.F(m_bMapShowLives);
  n.F(m_nChallengeStages);
  n.F(m_bChallengeAllOpen);
  n.F(m_bMapShowHiScore);
  n.F(m_bMapShowTotal);
  n.F(m_bCarryStatusStory);
  n.F(m_bPauseRetryStory);
  n.F(m_bChallengeShowRecord);
  n.F(m_bChallengeShowTotal);
  n.F(m_bCarryStatusChallenge);
  n.F(m_bPauseRetryChallenge);
  n.F(m_bCarryStatusFree);
  n.F(m_bCarryStatusCommandLine);
  n.F(m_bFullColor);
  n.F(m_byTransRed);
  n.F(m_byTransGreen);
  n.F(m_byTransBlue);
  n.F(m_bMoveFollowsScroll);
  n.F(m_nRetiredSwitch);
  n.F(m_bGrowByHitBox);
  n.F(m_bKeepDeadChara);
  n.F(m_bD3DInvincibleTint);
  n.F(m_nColorAnimStep);
  n.F(m_bPaletteCycle);
  n.F(m_bPauseMapStory);
  n.F(m_bFlowNoFrameMark);
  n.F(m_bEdgeSummonOld);
  n.F(m_bBlockProtectAlways);
  n.F(m_bKeySeqOld);
  n.F(m_bLandWhileRising);
  n.F(m_bMoveTimingSigned);
  n.F(m_nReserved696);
  n.F(m_bStartAllCharas);
  n.F(m_bWarpOld);
  n.F(m_bChargeAngleOld);
  n.F(m_bRangeByHitBox);
  n.F(m_bFlowMarkEarly);
  n.F(m_bJumpOld);
  n.F(m_bExprOld);
  n.F(m_bDamageFlowsAtOnce);
  n.F(m_bHarmlessTouchOnly);
  n.F(m_bCloneOriginFixed);
  n.F(m_bStraightMoveOld);
  n.F(m_bCeilingKeepImpact);
  n.F(m_bDistanceNoRefresh);
  n.F(m_nDepthD3D);
  n.F(m_nDepthDD);
  // Record has to come after the last F, since it is given the finished table.
  d.Record(prefix, r, n);
  // From here on the members are containers, which are not in the table above. A new one needs its
  // own call, chosen by what it holds.
  d.IntList(prefix, "m_byCarryOver", r.m_byCarryOver);
  d.IntList(prefix, "m_byCarryClear", r.m_byCarryClear);
  d.List(prefix, "m_StatusItem", r.m_StatusItem, [&](const std::string &p, cStatusItem &s) { DescribeStatusItem(p, s, d); });
  d.IntList(prefix, "m_nStartLife", r.m_nStartLife);
  // The flags of this list go through IntList like the numbers of m_nStartLife, so the two can be
  // compared entry by entry.
  d.IntList(prefix, "m_bInfiniteLife", r.m_bInfiniteLife);
  d.List(prefix, "m_RankingConfig", r.m_RankingConfig,
         [&](const std::string &p, cRankingConfig &c) { DescribeRankingConfig(p, c, d); });
  d.StringList(prefix, "m_strMessage", r.m_strMessage);
  d.StringList(prefix, "m_strSysSeFile", r.m_strSysSeFile);
  d.IntList(prefix, "m_nScreenBgm", r.m_nScreenBgm);
  d.IntList(prefix, "m_byScreenBgmLoop", r.m_byScreenBgmLoop);
  // The three menus are separate lists with separate names, so a command text that occurs in more
  // than one is shown under each.
  DescribeCmds(prefix, "m_TitleMenu", r.m_TitleMenu, d);
  DescribeCmds(prefix, "m_MapMenu", r.m_MapMenu, d);
  DescribeCmds(prefix, "m_OptionMenu", r.m_OptionMenu, d);
  d.StringList(prefix, "m_strRankEntryMode", r.m_strRankEntryMode);
  d.List(prefix, "m_IniKey", r.m_IniKey, [&](const std::string &p, cIniKey &k) { DescribeIniKey(p, k, d); });
}
