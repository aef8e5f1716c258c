/*
 * Holds the progress of a play, reads and writes it across file versions, and carries the hero's
 * state from stage to stage. Load takes what the file's version held, fills in the rest, then pads
 * and normalizes; Save writes the same parts in the same order. StoreCharaState and
 * RestoreCharaState share one table of copy functions, and a group passes only when both the
 * system data and m_CarryFlag allow it. StoreStatus has to run before RestoreStatus, which puts
 * back what it kept. Clearing a stage again adds just the gain over its best score to the total.
 */
#include "app/scenes/save_data.h"

#include <cstdio>

#include "app/scenes/file_lists.h"
#include "app/scenes/play_state.h"
#include "core/paths.h"
#include "core/tables.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"

cSaveData g_SaveData;
cSaveData g_SaveDataAtStart;
cSaveData g_SaveDataAtStartPrev;

// ---- element records ----

cChallengeRecord::cChallengeRecord() { BuildFieldTable((int)kDataVersion); }

void cChallengeRecord::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bClear);
  AddField(&m_nBest);
}

cClearedStage::cClearedStage() { BuildFieldTable((int)kDataVersion); }

// The last argument tells whether a file of the given version holds the field, so a file before
// 759 brings only the score and the path.
void cClearedStage::BuildFieldTable(int nVersion) {
  const int v = nVersion;
  ClearTables();
  AddField(&m_bPart,   1, v >= 759);
  AddField(&m_nPartX,  1, v >= 759);
  AddField(&m_nPartY,  1, v >= 759);
  AddField(&m_nScore);
  AddString(&m_strPath);
  AddString(&m_strName, 1, v >= 759);
}

void cClearedStage::Load(cFile &f) {
  // Taken before the record is read, so that the test below uses the version in force when this
  // element began.
  uint32_t v = g_FileVersion;
  cRecord::Load(f);
  // Older files keep only the path; it was the name then too.
  if (v < 759) m_strName = m_strPath;
}

cCharaState::cCharaState() { BuildFieldTable((int)kDataVersion); }

void cCharaState::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nHp);
  AddField(&m_nSp);
  AddField(&m_nTime);
  AddField(&m_nLife);
  AddField(&m_nBgm);
}

// The hero's definition is a second record right behind the first; it is not tried once the first
// has failed.
void cCharaState::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  m_EdChara.Load(f);
}

void cCharaState::Save(cFile &f) {
  cRecord::Save(f);
  m_EdChara.Save(f);
}

// ---- cSaveData: the record and its file ----

cSaveData::cSaveData() {
  BuildFieldTable((int)kDataVersion);
  Reset();
}

// The version limits here must agree with the values Load fills in. A file of version 190, for
// example, holds m_bMapReturn but neither m_nMapReturnX (from 191) nor m_nMapDir (from 194), and
// Load sets those two to 0.
void cSaveData::BuildFieldTable(int nVersion) {
  const int v = nVersion;
  ClearTables();
  AddField(&m_bCharaStored);
  AddField(&m_nMapX);
  AddField(&m_nMapY);
  AddField(&m_nWorldStageWord);
  AddField(&m_nRound);
  AddField(&m_bPart,             1, v >= 758);
  AddField(&m_nPartX,            1, v >= 758);
  AddField(&m_nPartY,            1, v >= 758);
  AddField(&m_nStageNo);
  AddField(&m_nPart);
  AddField(&m_nStartLife);
  AddField(&m_nLife);
  AddField(&m_nScore);
  AddField(&m_nStageScore);
  AddField(&m_nTotalScore);
  AddField(&m_nResultTime);
  AddField(&m_nResultClearTime);
  AddField(&m_nResultHp,         1, v >= 182);
  AddField(&m_nResultSp,         1, v >= 182);
  AddField(&m_bMultiPart);
  AddField(&m_nStageBgm);
  AddField(&m_bStageBgmLoop,     1, v >= 166);
  AddField(&m_nMapDir,           1, v >= 194);
  AddField(&m_bMapReturn,        1, v >= 190);
  AddField(&m_nMapReturnX,       1, v >= 191);
  AddField(&m_nMapReturnY,       1, v >= 191);
  AddField(&m_nChallengeStage);
  AddField(&m_nSlot);
  AddField(&m_bAutoSave,         1, v >= 169);
  AddField(&m_bRankingPreview);
  AddField(&m_nRankingGenre);
  AddField(&m_bNextStart,        1, v >= 678);
  AddField(&m_nNextStartX,       1, v >= 678);
  AddField(&m_nNextStartY,       1, v >= 678);
  AddField(&m_nNextStartDir,     1, v >= 679);
  AddString(&m_strStagePath);
  AddString(&m_strStageName,     1, v >= 724);
  AddString(&m_strPlayerName);
}

// A chara state is two record bodies at the least.
static constexpr size_t kMinCharaStateBytes = 2 * kMinRecordBytes;

// The time follows the record body as raw bytes, not as a table field, so Save has to write it at
// the same place.
void cSaveData::LoadHead(cFile &f) {
  cRecord::Load(f);
  if (!f.Damaged()) f.Read(&m_Time, sizeof m_Time);
}

// An early return leaves the object partly read, without the padding and range checks at the end.
// The caller must test the file for damage, and ReadReplayStream loads into a copy for this
// reason.
void cSaveData::Load(cFile &f) {
  // Loading records may change the global, so the version tests below use this copy, and the
  // global is put back once the lists are read.
  const uint32_t v = g_FileVersion;
  LoadHead(f);
  if (f.Damaged()) return;
  if (v >= 501 && !LoadValueList(f, m_CarryFlag)) return;
  if (!LoadRecordList(f, m_CharaState, kMinCharaStateBytes)) return;
  if (!LoadRecordList(f, m_ClearedStage)) return;
  if (!LoadRecordList(f, m_ChallengeRecord)) return;
  if (!LoadValueList(f, m_StageClear)) return;
  if (!LoadValueList(f, m_CommonVar)) return;
  g_FileVersion = v;

  // Values older files could not hold, in the order the versions added them.
  if (v < 166) m_bStageBgmLoop = 1;
  if (v < 169) m_bAutoSave = 0;
  if (v < 182) m_nResultHp = m_nResultSp = 0;
  if (v < 190) m_bMapReturn = 0;
  if (v < 191) m_nMapReturnX = m_nMapReturnY = 0;
  if (v < 194) m_nMapDir = 0;
  // Files up to 500 have no carry flags. Setting them all to 1 lets RestoreCharaState use the
  // state the file does hold; with 0 it would skip each group.
  if (v <= 500) m_CarryFlag.assign(kCarryGroups, 1);
  if (v < 754) {
    // C1000 sits at index 1000: the list holds one more than the variables.
    m_CommonVar.resize(kCommonVarCount, 0);
    // The saved copy is not part of the file, but RestoreStatus may copy it over m_CommonVar, so
    // it gets the same length.
    m_SavedCommonVar.resize(kCommonVarCount, 0);
  }
  m_pWorldStage = nullptr;
  PadLists();
  Normalize();
}

// Saving also changes the object: values out of range are corrected and m_nWorldStageWord becomes
// 0 before anything is written. The parts must stay in the order in which Load reads them.
void cSaveData::Save(cFile &f) {
  Normalize();
  m_nWorldStageWord = 0;
  cRecord::Save(f);
  f.Write(&m_Time, sizeof m_Time);
  SaveValueList(f, m_CarryFlag);
  SaveRecordList(f, m_CharaState);
  SaveRecordList(f, m_ClearedStage);
  SaveRecordList(f, m_ChallengeRecord);
  SaveValueList(f, m_StageClear);
  SaveValueList(f, m_CommonVar);
}

// Lists read from a file may be shorter than the fixed counts other code indexes by.
void cSaveData::PadLists() {
  PadTo(m_CarryFlag, kCarryGroups);
  PadTo(m_StageClear, kStageClearCount);
  PadTo(m_CommonVar, kCommonVarCount);
}

// ---- cSaveData: progress ----

void cSaveData::Reset() {
  Clear();
  m_pWorldStage = nullptr;
  m_CarryFlag.assign(kCarryGroups, 0);
  m_CharaState.clear();
  // One empty state for player 0; with m_bCharaStored not yet set, RestoreCharaState ignores it.
  m_CharaState.resize(1);
  m_StageClear.assign(kStageClearCount, 0);
  m_StageClear.At(0) = 1;
  m_CommonVar.assign(kCommonVarCount, 0);
  m_ClearedStage.clear();
  m_ChallengeRecord.clear();
  m_nChallengeStage = 1;
  // -1 lies outside the slots 0 to kStorySlots - 1 and is also what Normalize falls back on.
  m_nSlot = -1;
  m_strPlayerName = "aaa";
}

// The limits come from the world map and the system data, so both must be loaded before this runs.
// With a map width of 0, for example, no m_nMapX is in range and the cursor's place is taken.
void cSaveData::Normalize() {
  if (m_nMapX < 0 || m_nMapX >= g_WorldMap.m_nWidth) m_nMapX = g_WorldMap.m_nCursorX;
  if (m_nMapY < 0 || m_nMapY >= g_WorldMap.m_nHeight) m_nMapY = g_WorldMap.m_nCursorY;
  int nChallenges = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  // The list follows the configured number of stages: new entries are added at the end, and
  // records beyond a lowered number are dropped.
  m_ChallengeRecord.resize((size_t)nChallenges);
  if (m_nChallengeStage > nChallenges) m_nChallengeStage = nChallenges;
  // This test has to come after the upper limit: with no challenge stages the line above gives 0,
  // and the lowest value allowed is 1.
  if (m_nChallengeStage < 1) m_nChallengeStage = 1;
  if (m_nSlot < -1 || m_nSlot >= kStorySlots) m_nSlot = -1;
  if (m_nRankingGenre < 0 || m_nRankingGenre > 4) m_nRankingGenre = 0;
}

// The suffix goes in front of a closing dot, so that an extension can still follow: "abc." with
// part 12, 3 becomes "abc_c012_3.". Without bPart the name stays as it is.
void MakeChallengeName(std::string &name, int bPart, int nPartX, int nPartY) {
  if (!bPart) return;
  bool bDot = !name.empty() && name.back() == '.';
  if (bDot) name.pop_back();
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, "_c%03d_%d", nPartX, nPartY);
  name += suffix;
  if (bDot) name += '.';
}

// Turns a file path into a stage key that ends in a dot: "a-1.x" gives "a." with m_bMultiPart set,
// and "b.x" gives "b." without it. A path with neither a "-1" nor a dot gives an empty key.
void cSaveData::SetStagePath(const std::string &path, int bPart, int nPartX, int nPartY) {
  m_strStagePath = path;
  m_bPart = bPart;
  m_nPartX = nPartX;
  m_nPartY = nPartY;
  m_bMultiPart = 0;
  // The last "-1" marks the first file of a stage played in parts; only the
  // character after the '-' is looked at.
  size_t dash = std::string::npos;
  // The index is tested before it is lowered, so the unsigned count stops properly at 0 and an
  // empty path runs no pass.
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == '-' && i + 1 < path.size() && path[i + 1] == '1') {
      dash = i;
      break;
    }
  }
  if (dash != std::string::npos) {
    m_bMultiPart = 1;
    m_strStagePath = path.substr(0, dash) + ".";
  } else {
    size_t dot = path.rfind('.');
    m_strStagePath = dot == std::string::npos ? std::string() : path.substr(0, dot + 1);
  }
  // The name carries the part suffix while the path does not, so parts of one stage share a path
  // but are scored apart by name.
  m_strStageName = m_strStagePath;
  MakeChallengeName(m_strStageName, bPart, nPartX, nPartY);
}

// Entries are matched by name, and a score can only rise. With a best of 300, a new 500 adds 200
// to the total, while a new 250 changes nothing.
void cSaveData::AddClearedStage(const STAGEPATH &path, const STAGENAME &name, int bPart, int nPartX, int nPartY,
                                int nScore) {
  for (int i = 0; i < (int)m_ClearedStage.size(); ++i) {
    cClearedStage &cs = m_ClearedStage.At(i);
    if (cs.m_strName != name.str) continue;
    if (cs.m_nScore < nScore) {
      m_nTotalScore += nScore - cs.m_nScore;
      cs.m_nScore = nScore;
    }
    return;
  }
  cClearedStage cs;
  cs.m_strPath = path.str;
  cs.m_strName = name.str;
  cs.m_bPart = bPart;
  cs.m_nPartX = nPartX;
  cs.m_nPartY = nPartY;
  cs.m_nScore = nScore;
  m_ClearedStage.push_back(cs);
  m_nTotalScore += nScore;
}

// 0 is returned both for a stage not in the list and for one cleared with a score of 0.
int cSaveData::GetStageScore(const std::string &name) {
  for (int i = 0; i < (int)m_ClearedStage.size(); ++i)
    if (m_ClearedStage.At(i).m_strName == name) return m_ClearedStage.At(i).m_nScore;
  return 0;
}

// Rebuilds the total from the cleared stages the world map still has. The others keep their entry
// and score but no longer count, and neither do challenge bests, which AddChallengeClear adds to
// the same total.
void cSaveData::RecountTotal() {
  m_nTotalScore = 0;
  for (int i = 0; i < (int)m_ClearedStage.size(); ++i) {
    cClearedStage &cs = m_ClearedStage.At(i);
    if (g_WorldMap.HasStageEntry(cs.m_strPath, cs.m_bPart, cs.m_nPartX, cs.m_nPartY)) m_nTotalScore += cs.m_nScore;
  }
}

void cSaveData::StoreStatus() {
  m_SavedCommonVar = m_CommonVar;
  m_nSavedLife = m_nLife;
  m_nSavedStageScore = m_nStageScore;
}

// With a flag, variables, stage score and lives all go back to what StoreStatus kept. Without one,
// the stage score goes back, the lives stay, and the variables go back only if the setting for the
// current kind of play says so.
void cSaveData::RestoreStatus(int bFlag) {
  if (bFlag) {
    m_CommonVar = m_SavedCommonVar;
    m_nStageScore = m_nSavedStageScore;
    m_nLife = m_nSavedLife;
    PadTo(m_CommonVar, kCommonVarCount);
    return;
  }
  int bSwitch;
  // Test play has its own setting, whatever the play mode is.
  if (IsTestPlay()) {
    bSwitch = g_SystemData.m_bCarryStatusCommandLine;
  } else {
    switch (CurrentPlayMode()) {
      case 0: bSwitch = g_SystemData.m_bCarryStatusStory; break;
      case 1: bSwitch = g_SystemData.m_bCarryStatusChallenge; break;
      case 2: bSwitch = g_SystemData.m_bCarryStatusFree; break;
      default: bSwitch = 1; break;
    }
  }
  if (bSwitch) {
    m_CommonVar = m_SavedCommonVar;
    PadTo(m_CommonVar, kCommonVarCount);
  }
  m_nStageScore = m_nSavedStageScore;
}

// ---- hero carry-over ----

namespace {

// How one group of the hero's definition is carried: copied from the stored
// definition into the chara (and the other way when it is stored).
typedef void (*CARRYCOPY)(cEdChara &dst, const cEdChara &src);

// Fills the slots of groups that have no field in cEdChara, so the table can be called for any
// group without a null test.
void CopyNothing(cEdChara &, const cEdChara &) {}

// The position in the table is the group number. It must match the indexes of m_byCarryOver,
// m_byCarryClear and m_CarryFlag and the case numbers in the store and restore methods, so entries
// cannot be moved or left out.
const CARRYCOPY g_CarryCopy[kCarryGroups] = {
    [](cEdChara &d, const cEdChara &s) { d.m_sGraphic = s.m_sGraphic; d.m_byGraphicKind = s.m_byGraphicKind; d.m_sGraphicRow = s.m_sGraphicRow; },  // 0
    [](cEdChara &d, const cEdChara &s) { d.m_sAnimeSet = s.m_sAnimeSet; },                  // 1
    [](cEdChara &d, const cEdChara &s) { d.m_byZ = s.m_byZ; },                              // 2
    [](cEdChara &d, const cEdChara &s) { d.m_byTransparent = s.m_byTransparent; },          // 3
    [](cEdChara &d, const cEdChara &s) { d.m_sCharaEffect = s.m_sCharaEffect; d.m_byCharaEffectMode = s.m_byCharaEffectMode; d.m_byCharaEffectLoop = s.m_byCharaEffectLoop; },  // 4
    [](cEdChara &d, const cEdChara &s) { d.m_byFixedFacing = s.m_byFixedFacing; },          // 5
    [](cEdChara &d, const cEdChara &s) { d.m_byFly = s.m_byFly; },                          // 6
    [](cEdChara &d, const cEdChara &s) { d.m_byInvincible = s.m_byInvincible; },            // 7
    [](cEdChara &d, const cEdChara &s) { d.m_byGiant = s.m_byGiant; },                      // 8
    [](cEdChara &d, const cEdChara &s) { d.m_bySyncScroll = s.m_bySyncScroll; },            // 9
    [](cEdChara &d, const cEdChara &s) { d.m_bySightShape = s.m_bySightShape; d.m_bySight = s.m_bySight; },  // 10
    CopyNothing,                                                                           // 11 HP, in the state
    CopyNothing,                                                                           // 12 SP, in the state
    [](cEdChara &d, const cEdChara &s) { d.m_nMhp = s.m_nMhp; },                            // 13
    [](cEdChara &d, const cEdChara &s) { d.m_nMsp = s.m_nMsp; },                            // 14
    [](cEdChara &d, const cEdChara &s) { d.m_byHitRange = s.m_byHitRange; },                // 15
    [](cEdChara &d, const cEdChara &s) { d.m_nPower = s.m_nPower; },                        // 16
    [](cEdChara &d, const cEdChara &s) { d.m_cImp = s.m_cImp; },                            // 17
    [](cEdChara &d, const cEdChara &s) { d.m_nDef = s.m_nDef; },                            // 18
    [](cEdChara &d, const cEdChara &s) { d.m_byImpd = s.m_byImpd; },                        // 19
    [](cEdChara &d, const cEdChara &s) { d.m_sStop = s.m_sStop; },                          // 20
    [](cEdChara &d, const cEdChara &s) { d.m_Flows = s.m_Flows; },                          // 21
    CopyNothing,                                                                           // 22 time, in the state
    CopyNothing,                                                                           // 23 lives, in the state
    CopyNothing,                                                                           // 24 music, in the state
};

// A group beyond the end of the list counts as off, so shorter lists are allowed.
bool FlagAt(const cVector<uint8_t> &flags, int k) { return k < (int)flags.size() && flags[(size_t)k]; }
bool FlagAt(const cVector<int32_t> &flags, int k) { return k < (int)flags.size() && flags[(size_t)k]; }

}  // namespace

// Copies the groups switched on in the system data from the chara into the player's stored state.
// A group that is off keeps both its older stored value and its flag.
void cSaveData::StoreCharaState(int nPlayer, const cEdChara &chara, int nHp, int nSp, int16_t sGroup4a,
                                uint8_t byGroup4b, uint8_t byGroup4c, int nTime, int nLife, int nBgm) {
  // A save may hold no stored state at all; the first player's is then made
  // here, where it is first needed.
  if (nPlayer == 0 && m_CharaState.empty()) m_CharaState.resize(1);
  m_bCharaStored = 1;
  PadTo(m_CarryFlag, kCarryGroups);
  cCharaState &st = m_CharaState.At(nPlayer);
  for (int k = 0; k < kCarryGroups; ++k) {
    if (!FlagAt(g_SystemData.m_byCarryOver, k)) continue;
    g_CarryCopy[k](st.m_EdChara, chara);
    switch (k) {
      // The table has just copied this group from the definition; the values passed in by the
      // caller replace that copy.
      case 4:
        st.m_EdChara.m_sCharaEffect = sGroup4a;
        st.m_EdChara.m_byCharaEffectMode = byGroup4b;
        st.m_EdChara.m_byCharaEffectLoop = byGroup4c;
        break;
      case 11: st.m_nHp = nHp; break;
      case 12: st.m_nSp = nSp; break;
      case 22: st.m_nTime = nTime; break;
      case 23: st.m_nLife = nLife; break;
      case 24: st.m_nBgm = nBgm; break;
      default: break;
    }
    // There is one flag per group, shared by all players, and it tells RestoreCharaState that a
    // value was stored.
    m_CarryFlag.At(k) = 1;
  }
}

// Runs the same copy table the other way round. Time and music go to g_StageData and lives to
// m_nLife instead of the chara; HP and SP are left to RestoreCharaState2.
void cSaveData::RestoreCharaState(int nPlayer, cEdChara &chara) {
  // A player without a stored state (a save that holds none) has nothing to get back.
  if (m_bCharaStored != 1 || m_CharaState.empty()) return;
  cCharaState &st = m_CharaState.At(nPlayer);
  for (int k = 0; k < kCarryGroups; ++k) {
    if (!FlagAt(g_SystemData.m_byCarryOver, k) || !FlagAt(m_CarryFlag, k)) continue;
    g_CarryCopy[k](chara, st.m_EdChara);
    switch (k) {
      case 0:
        // A stored graphic of 0 is replaced by 1, so the chara does not come back with 0.
        if (chara.m_sGraphic == 0) chara.m_sGraphic = 1;
        break;
      case 22: g_StageData.m_nTimeLimit = st.m_nTime; break;
      case 23: m_nLife = st.m_nLife; break;
      case 24: g_StageData.m_nBgm = st.m_nBgm; break;
      default: break;
    }
  }
}

// Either pointer may be null when that value is not wanted, and a value whose group is off is left
// untouched.
void cSaveData::RestoreCharaState2(int nPlayer, int *pHp, int *pSp) {
  if (m_bCharaStored != 1 || m_CharaState.empty()) return;
  cCharaState &st = m_CharaState.At(nPlayer);
  if (pHp && FlagAt(g_SystemData.m_byCarryOver, 11) && FlagAt(m_CarryFlag, 11)) *pHp = st.m_nHp;
  if (pSp && FlagAt(g_SystemData.m_byCarryOver, 12) && FlagAt(m_CarryFlag, 12)) *pSp = st.m_nSp;
}

// Only the flags are dropped. The stored values remain, but are not restored until StoreCharaState
// sets the flag again.
void cSaveData::ClearCharaState() {
  for (int k = 0; k < kCarryGroups && k < (int)m_CarryFlag.size(); ++k)
    if (FlagAt(g_SystemData.m_byCarryClear, k)) m_CarryFlag.At(k) = 0;
}

// Stage clears and the map position start over, while scores, the cleared stage list and the
// variables go on into the next round.
void cSaveData::NewRound() {
  ++m_nRound;
  m_StageClear.Fill(0);
  m_nMapX = g_WorldMap.m_nCursorX;
  m_nMapY = g_WorldMap.m_nCursorY;
}

// Moves the genre by n places among those the mode ranks. With genres 0 and 3 on, one step from 0
// passes 1 and 2 and stops at 3, and a second returns to 0. An n of 0 moves on only if the current
// genre is off.
void cSaveData::ShiftRankingGenre(int nMode, int n) {
  if (nMode < 0 || nMode >= (int)g_SystemData.m_RankingConfig.size()) return;
  const cVector<uint8_t> &genre = g_SystemData.m_RankingConfig.At(nMode).m_byGenre;
  bool bAny = false;
  for (int g = 0; g < 5; ++g) bAny = bAny || FlagAt(genre, g);
  // Without at least one genre switched on, the loops below would never end.
  if (!bAny) return;
  // Brings any value into 0 to 4, negative ones too: -1 % 5 is -1, plus 5 is 4.
  int g = (m_nRankingGenre % 5 + 5) % 5;
  auto forward = [&] { g = (g + 1) % 5; };
  // Adding 4 modulo 5 is one step back without going negative: from 0 to 4.
  auto back = [&] { g = (g + 4) % 5; };
  if (n > 0) {
    for (int i = 0; i < n; ++i) do forward(); while (!FlagAt(genre, g));
  } else if (n == 0) {
    while (!FlagAt(genre, g)) forward();
  } else {
    for (int i = 0; i < -n; ++i) do back(); while (!FlagAt(genre, g));
  }
  m_nRankingGenre = g;
}

void cSaveData::AddChallengeClear() {
  // Stage numbers start at 1 and the records at 0; a number without a record changes nothing.
  int e = m_nStageNo - 1;
  if (e < 0 || e >= (int)m_ChallengeRecord.size()) return;
  cChallengeRecord &rec = m_ChallengeRecord.At(e);
  rec.m_bClear = 1;
  // The clear mark is set whatever the score, but the total gets just the gain over the former
  // best.
  if (m_nStageScore > rec.m_nBest) {
    m_nTotalScore += m_nStageScore - rec.m_nBest;
    rec.m_nBest = m_nStageScore;
  }
  // Opens the next stage, at most the last one. Of 10 stages, clearing the 10th stays at 10, and
  // clearing the 3rd with 7 already open leaves 7.
  int nNext = m_nStageNo + 1;
  if (nNext > g_SystemData.m_nChallengeStages) nNext = g_SystemData.m_nChallengeStages;
  if (m_nChallengeStage < nNext) m_nChallengeStage = nNext;
}

// Builds the file name of a later part from a stage key: "a." with part 2 gives "a-2" plus the
// extension, which FindLatestVersionFileStr then looks up. An empty key returns 0.
int MakeNextPartPath(std::string &out, const std::string &stageKey, int nPart) {
  std::string base = stageKey;
  if (!base.empty() && base.back() == '.') base.pop_back();
  if (base.empty()) return 0;
  char name[MAX_PATH];
  int n = std::snprintf(name, sizeof name, "%s-%d.%s", base.c_str(), nPart, g_ExtTable[1]);
  // snprintf returns the length it needed, so a result as large as the buffer means the name was
  // cut off.
  if (n < 0 || n >= (int)sizeof name) return 0;
  return FindLatestVersionFileStr(out, name, g_ExtTable[1]);
}

// Unlimited play gives both counts the same value. Otherwise m_nLife is one below the start count,
// so 3 configured lives give 3 and 2. A mode without an entry counts as 0.
void SetStartLives(cSaveData &sd, int nMode) {
  if (g_SystemData.m_bInfiniteLife.size() > (size_t)nMode && g_SystemData.m_bInfiniteLife.At(nMode)) {
    sd.m_nStartLife = sd.m_nLife = kUnlimitedLives;
    return;
  }
  sd.m_nStartLife = g_SystemData.m_nStartLife.size() > (size_t)nMode ? g_SystemData.m_nStartLife.At(nMode) : 0;
  sd.m_nLife = sd.m_nStartLife - 1;
}
