// Bringing a System.dat of an older editor up to the present layout. Switches
// that newer editors added for a changed play rule are turned on for older
// projects, so they keep the behaviour they were made with.
#include "data/system_data.h"

namespace {

// New places get copies of fill; the surplus goes from the end.
template <class T>
void Resize(cVector<T> &list, size_t n, const T &fill = T()) {
  // Stored lists can have another length, so a step calls this before it uses fixed indexes.
  // Padding also puts the fill values at the end, where the inserts that follow push them out
  // instead of real entries.
  list.resize(n, fill);
}

// Makes room at i by moving i .. size - 2 one place up; the last element is
// lost and the size stays. Element i keeps its value for the caller to set.
template <class T>
void InsertWithin(cVector<T> &list, int i) {
  // Runs from the top down, because an upward walk would copy element i over everything behind it.
  // With i = 1, {a, b, c, d, e} becomes {a, b, b, c, d}. An empty list, or i at the last place,
  // moves nothing.
  for (int k = (int)list.size() - 1; k > i; --k) list.At(k) = list.At(k - 1);
}

// The value must not refer to an element of the same list, since the shift runs before it is read.
template <class T>
void InsertWithin(cVector<T> &list, int i, const T &value) {
  InsertWithin(list, i);
  list.At(i) = value;
}

// Each step's indexes are those of the layout the earlier steps leave behind. In m_byCarryOver,
// the flag that step 168 puts at 16 moves to 17 in step 201 and to 18 in step 210, so reordering
// rows would misplace entries.
struct MIGRATION {
  uint32_t nOlderThan;  // applies to files older than this version
  void (*pfnApply)(cSystemData &s);
};

// In rising order; every step that applies runs in this order.
const MIGRATION g_SystemDataMigrations[] = {
  {113, [](cSystemData &s) { s.m_bKeepTestPlayFlows = 0; }},
  {157, [](cSystemData &s) { s.m_bTitleMenuPicture = 0; }},
  {167, [](cSystemData &s) { s.m_bMapShowHiScore = s.m_bMapShowTotal = s.m_bChallengeShowRecord = s.m_bChallengeShowTotal = 1; }},
  {168, [](cSystemData &s) { Resize(s.m_byCarryOver, 25); InsertWithin(s.m_byCarryOver, 16, (uint8_t)1); }},
  {169, [](cSystemData &s) {
     Resize(s.m_MapMenu, 4);
     cCmd autosave;
     autosave.m_strText = "オートセーブ";
     InsertWithin(s.m_MapMenu, 1, autosave);
     Resize(s.m_strMessage, 29);
     // All three go in at 12 in reverse, each pushing the previous one up, and end as ON 12, OFF
     // 13, warning 14. Step 181 then adds two texts below them, which brings them to 14, 15 and 16
     // as in the default table.
     InsertWithin(s.m_strMessage, 12, std::string("保存先が不明です！一度は「セーブ」して下さい！"));
     InsertWithin(s.m_strMessage, 12, std::string("オートセーブＯＦＦ"));
     InsertWithin(s.m_strMessage, 12, std::string("オートセーブＯＮ"));
   }},
  {170, [](cSystemData &s) { s.m_bFontCentre = 0; }},
  {181, [](cSystemData &s) {
     // Load has already filled the ranking list up to four modes, so these indexes exist.
     for (int i = 0; i < 4; ++i) {
       cRankingConfig &rc = s.m_RankingConfig.At(i);
       Resize(rc.m_byGenre, 5);
       // Files this old hold no ranking list, and SetDefault turns the HP and SP genres on for the
       // first three modes.
       rc.m_byGenre.At(3) = rc.m_byGenre.At(4) = 0;
     }
     Resize(s.m_strMessage, 29);
     InsertWithin(s.m_strMessage, 8, std::string("残りHP"));
     InsertWithin(s.m_strMessage, 9, std::string("残りSP"));
   }},
  {184, [](cSystemData &s) { s.m_bRecordReplay = 1; }},
  {185, [](cSystemData &s) { s.m_bExtraLife = 1; }},
  {187, [](cSystemData &s) { s.m_bFullColor = 0; s.m_byTransRed = 0; s.m_byTransGreen = 177; s.m_byTransBlue = 0; }},
  {188, [](cSystemData &s) { s.m_bCarryStatusStory = s.m_bCarryStatusChallenge = s.m_bCarryStatusFree = 1; }},
  {191, [](cSystemData &s) {
     Resize(s.m_bInfiniteLife, 4);
     // Story, challenge, free play, replay playback: only playback stays infinite, while
     // SetDefault has 1 for all four.
     s.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 1};
     s.m_bStoryRetryMenu = 0;
     s.m_bMapShowLives = 0;
   }},
  {192, [](cSystemData &s) { s.m_bCarryStatusCommandLine = 1; }},
  {193, [](cSystemData &s) {
     Resize(s.m_strMessage, 29);
     // These land at 22 and 23; step 756 inserts another text at 22 and moves them to their final
     // places, 23 and 24.
     InsertWithin(s.m_strMessage, 22, std::string("リトライ"));
     InsertWithin(s.m_strMessage, 23, std::string("マップへ戻る"));
   }},
  {201, [](cSystemData &s) { Resize(s.m_byCarryOver, 25); InsertWithin(s.m_byCarryOver, 14, (uint8_t)0); }},
  {202, [](cSystemData &s) { Resize(s.m_byScreenBgmLoop, 4); s.m_byScreenBgmLoop.Fill(1); }},
  {205, [](cSystemData &s) { s.m_nFontFace = 60; }},
  {210, [](cSystemData &s) { Resize(s.m_byCarryOver, 25); InsertWithin(s.m_byCarryOver, 9, (uint8_t)0); }},
  {214, [](cSystemData &s) { s.m_bMoveFollowsScroll = 1; }},
  {224, [](cSystemData &s) { s.m_bPauseRetryStory = 0; s.m_bPauseRetryChallenge = 0; }},
  {261, [](cSystemData &s) { s.m_bGrowByHitBox = 1; }},
  {272, [](cSystemData &s) { s.m_bKeepDeadChara = 0; }},
  {286, [](cSystemData &s) {
     Resize(s.m_IniKey, 10);
     InsertWithin(s.m_IniKey, 0);
     s.m_IniKey.At(0).SetInt("Direct3D", 1);
     // Must follow the insert, which moved this entry from 2 to 3.
     if (s.m_IniKey.At(3).m_nValue >= 3) s.m_IniKey.At(3).m_nValue = 2;
   }},
  {287, [](cSystemData &s) { s.m_bD3DInvincibleTint = 0; }},
  {289, [](cSystemData &s) { s.m_bPaletteCycle = s.m_bFullColor == 0 ? 1 : 0; }},
  {501, [](cSystemData &s) { Resize(s.m_byCarryClear, 25); s.m_byCarryClear.Fill(0); }},
  {515, [](cSystemData &s) { s.m_nColorAnimStep = 16; }},
  {525, [](cSystemData &s) { s.m_bFlowNoFrameMark = 1; }},
  {555, [](cSystemData &s) { s.m_bEdgeSummonOld = 1; }},
  {567, [](cSystemData &s) {
     Resize(s.m_IniKey, 10);
     InsertWithin(s.m_IniKey, 4);
     s.m_IniKey.At(4).SetInt("DD_VideoStretch", 0);
   }},
  {568, [](cSystemData &s) {
     Resize(s.m_IniKey, 10);
     // Pushes the DD_VideoStretch entry of step 567 from 4 to 5, and the next insert takes it to
     // 6.
     InsertWithin(s.m_IniKey, 4);
     s.m_IniKey.At(4).SetInt("D3D_FontCache", 0);
     InsertWithin(s.m_IniKey, 5);
     s.m_IniKey.At(5).SetInt("DD_FontCache", 1);
   }},
  {587, [](cSystemData &s) {
     Resize(s.m_StatusItem, 5);
     for (int i = 2; i <= 3; ++i) {
       // With the percent flag, IsStatusLow compares the share of the maximum: at a maximum of 50,
       // 16 (32%) is low and 17 (34%) is not.
       s.m_StatusItem.At(i).m_nLowValue = 33;
       s.m_StatusItem.At(i).m_bLowPercent = 1;
     }
   }},
  {637, [](cSystemData &s) { s.m_bBlockProtectAlways = g_FileVersion <= 616 ? 1 : 0; }},
  {669, [](cSystemData &s) { s.m_bKeySeqOld = 1; }},
  {670, [](cSystemData &s) { s.m_nDepthD3D = 0; s.m_nDepthDD = 2; }},
  {672, [](cSystemData &s) { Resize(s.m_IniKey, 10); s.m_IniKey.At(9).SetInt("English", 0); }},
  {677, [](cSystemData &s) { s.m_bLandWhileRising = 1; }},
  {695, [](cSystemData &s) { s.m_bMoveTimingSigned = 1; }},
  {696, [](cSystemData &s) { s.m_nReserved696 = 1; }},
  {697, [](cSystemData &s) { s.m_bStartAllCharas = 1; }},
  {721, [](cSystemData &s) { s.m_bWarpOld = 1; }},
  {728, [](cSystemData &s) { s.m_bChargeAngleOld = 1; }},
  {733, [](cSystemData &s) { s.m_bRangeByHitBox = 1; }},
  {744, [](cSystemData &s) { s.m_bFlowMarkEarly = 1; }},
  {749, [](cSystemData &s) { s.m_bJumpOld = 1; }},
  {752, [](cSystemData &s) { s.m_bExprOld = 1; }},
  {756, [](cSystemData &s) { Resize(s.m_strMessage, 29); InsertWithin(s.m_strMessage, 22, std::string("マップへ戻る")); }},
  {757, [](cSystemData &s) { s.m_bPauseMapStory = 0; }},
  {763, [](cSystemData &s) { s.m_bDamageFlowsAtOnce = 1; s.m_bHarmlessTouchOnly = 1; }},
  {768, [](cSystemData &s) { s.m_bCloneOriginFixed = 1; }},
  {773, [](cSystemData &s) { s.m_bStraightMoveOld = 1; }},
  {781, [](cSystemData &s) { s.m_bCeilingKeepImpact = 1; }},
  {782, [](cSystemData &s) { s.m_bDistanceNoRefresh = 1; }},
};

}  // namespace

// Load calls this once the fields and lists are read. g_FileVersion stays the file's own number
// throughout, so a file of version 760 runs just the steps from 763 on.
void cSystemData::Migrate() {
  for (const MIGRATION &m : g_SystemDataMigrations)
    if (g_FileVersion < m.nOlderThan) m.pfnApply(*this);
}
