// The player's own files written from our own rows of each version (never
// through the program's field tables): save data and ranking files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/scenes/save_data.h"
#include "record_bytes.h"

// One int of the field block: the first version that holds it, the value our
// files write and the value the record has when a file lacks it.
struct SAVEFIELD {
  int32_t cSaveData::*member;
  int nSince;
  int32_t nWritten;
  int32_t nAbsent;
};

inline const SAVEFIELD g_SaveFields[] = {
    {&cSaveData::m_bCharaStored,     0,   1,  0},
    {&cSaveData::m_nMapX,            0,   3,  0},
    {&cSaveData::m_nMapY,            0,   4,  0},
    {&cSaveData::m_nWorldStageWord,  0,   0,  0},
    {&cSaveData::m_nRound,           0,   2,  0},
    {&cSaveData::m_bPart,            758, 1,  0},
    {&cSaveData::m_nPartX,           758, 7,  0},
    {&cSaveData::m_nPartY,           758, 2,  0},
    {&cSaveData::m_nStageNo,         0,   5,  0},
    {&cSaveData::m_nPart,            0,   1,  0},
    {&cSaveData::m_nStartLife,       0,   6,  0},
    {&cSaveData::m_nLife,            0,   5,  0},
    {&cSaveData::m_nScore,           0,   120, 0},
    {&cSaveData::m_nStageScore,      0,   130, 0},
    {&cSaveData::m_nTotalScore,      0,   900, 0},
    {&cSaveData::m_nResultTime,      0,   77, 0},
    {&cSaveData::m_nResultClearTime, 0,   12345, 0},
    {&cSaveData::m_nResultHp,        182, 8,  0},
    {&cSaveData::m_nResultSp,        182, 9,  0},
    {&cSaveData::m_bMultiPart,       0,   1,  0},
    {&cSaveData::m_nStageBgm,        0,   3,  0},
    {&cSaveData::m_bStageBgmLoop,    166, 0,  1},
    {&cSaveData::m_nMapDir,          194, 2,  0},
    {&cSaveData::m_bMapReturn,       190, 1,  0},
    {&cSaveData::m_nMapReturnX,      191, 11, 0},
    {&cSaveData::m_nMapReturnY,      191, 12, 0},
    {&cSaveData::m_nChallengeStage,  0,   3,  1},
    {&cSaveData::m_nSlot,            0,   4,  -1},
    {&cSaveData::m_bAutoSave,        169, 1,  0},
    {&cSaveData::m_bRankingPreview,  0,   1,  0},
    {&cSaveData::m_nRankingGenre,    0,   2,  0},
    {&cSaveData::m_bNextStart,       678, 1,  0},
    {&cSaveData::m_nNextStartX,      678, 13, 0},
    {&cSaveData::m_nNextStartY,      678, 14, 0},
    {&cSaveData::m_nNextStartDir,    679, 1,  0},
};

// Lengths the lists of our files hold (a count may be replaced by a hostile one).
struct SAVELISTS {
  int32_t nCarry = 25;
  int32_t nCleared = 1;
  int32_t nChallenge = 3;
  int32_t nStageClear = 1000;
  int32_t nCommonVar = 1001;
  int32_t nChara = 0;
};

inline const SYSTEMTIME g_SavedTime = {2026, 12, 2, 15, 13, 7, 9, 500};

// A save file of version v from the rows above.
inline std::vector<uint8_t> OldSave(int v, const SAVELISTS &n = SAVELISTS(), int nCommonWritten = -1) {
  cBytes b;
  b.U32((uint32_t)v);
  int nFields = 0;
  for (const SAVEFIELD &f : g_SaveFields) nFields += f.nSince <= v;
  b.I32(nFields);
  for (const SAVEFIELD &f : g_SaveFields)
    if (f.nSince <= v) b.I32(f.nWritten);
  b.I32(v >= 724 ? 3 : 2).Str("data\\lvlx\\a.");
  if (v >= 724) b.Str("data\\lvlx\\a_c007_2.");
  b.Str("bob");
  b.Raw(&g_SavedTime, sizeof g_SavedTime);
  if (v >= 501) {
    b.I32(n.nCarry);
    for (int i = 0; i < n.nCarry && i < 25; ++i) b.I32(i % 2);
  }
  b.I32(n.nChara);
  b.I32(n.nCleared);
  for (int i = 0; i < n.nCleared && i < 1; ++i) {
    if (v >= 759) b.I32(4).I32(1).I32(7).I32(2).I32(300);
    else b.I32(1).I32(300);
    b.I32(v >= 759 ? 2 : 1).Str("data\\lvlx\\a.");
    if (v >= 759) b.Str("data\\lvlx\\a_c007_2.");
  }
  b.I32(n.nChallenge);
  for (int i = 0; i < n.nChallenge && i < 3; ++i) b.I32(2).I32(i == 0).I32(50 * i).I32(0);
  b.I32(n.nStageClear);
  for (int i = 0; i < n.nStageClear && i < 1000; ++i) b.I32(i == 0 || i == 3);
  int nCommon = nCommonWritten >= 0 ? nCommonWritten : (v < 754 ? 1000 : 1001);
  b.I32(n.nCommonVar == 1001 ? nCommon : n.nCommonVar);
  for (int i = 0; i < nCommon && n.nCommonVar == 1001; ++i) b.I32(i == 5 ? 42 : 0);
  return b.b;
}

// A list as its file holds it.
struct RKGLIST {
  int32_t bHigherFirst;
  std::vector<int32_t> values;  // one valid entry per value
  int32_t nBlank = 0;            // blank entries after them
};

inline std::vector<uint8_t> RankingFile(uint32_t v, const std::vector<RKGLIST> &lists, const int32_t *pListCount = nullptr) {
  cBytes b;
  b.U32(v).I32(0).I32(0);
  b.I32(pListCount ? *pListCount : (int32_t)lists.size());
  for (const RKGLIST &l : lists) {
    b.I32(1).I32(l.bHigherFirst).I32(0);
    b.I32((int32_t)l.values.size() + l.nBlank);
    for (size_t i = 0; i < l.values.size(); ++i) b.I32(2).I32(1).I32(l.values[i]).I32(1).Str("p" + std::to_string(i));
    for (int i = 0; i < l.nBlank; ++i) b.I32(2).I32(0).I32(0).I32(1).Str("");
  }
  return b.b;
}

// A file's bytes with another version word.
inline std::vector<uint8_t> WithVersion(std::vector<uint8_t> b, uint32_t v) {
  std::memcpy(b.data(), &v, 4);
  return b;
}

// n bytes of noise from the program's own generator (state × 214013 + 2531011,
// its bits 16..23 a byte) behind a first word of the caller's: what a file
// overwritten by something else, or a copy gone wrong, holds.
inline std::vector<uint8_t> NoiseFile(size_t n, uint32_t nFirstWord) {
  std::vector<uint8_t> b(n);
  uint32_t state = 1;
  for (uint8_t &c : b) {
    state = state * 214013u + 2531011u;
    c = (uint8_t)(state >> 16);
  }
  return WithVersion(b, nFirstWord);
}
