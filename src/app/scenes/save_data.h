// The play progress of the running game, which is also the content of every
// save file (the story slots and Challenge.dat), and the snapshots that replays
// keep of it.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"
#include "data/ed_chara.h"
#include "platform/base.h"

class cWorldStage;

// Best result of one challenge stage.
class cChallengeRecord : public cRecord {
public:
  int32_t m_bClear = 0;
  int32_t m_nBest = 0;

  cChallengeRecord();
  void BuildFieldTable(int nVersion) override;
};

// One cleared stage with its best score, matched by its name.
class cClearedStage : public cRecord {
public:
  std::string m_strPath;  // the stage key, as the world map is asked for it
  std::string m_strName;  // the key with the part suffix
  int32_t m_bPart = 0;
  int32_t m_nPartX = 0;
  int32_t m_nPartY = 0;
  int32_t m_nScore = 0;

  cClearedStage();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
};

// The hero's state carried from one stage to the next.
class cCharaState : public cRecord {
public:
  cEdChara m_EdChara;  // a copy of the hero's definition
  int32_t m_nHp = 0;
  int32_t m_nSp = 0;
  int32_t m_nTime = 0;
  int32_t m_nLife = 0;
  int32_t m_nBgm = 0;

  cCharaState();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
};

// A stage's key and its name are both texts; these two types keep them from
// being passed in each other's place.
struct STAGEPATH {
  explicit STAGEPATH(const std::string &s) : str(s) {}
  std::string str;
};
struct STAGENAME {
  explicit STAGENAME(const std::string &s) : str(s) {}
  std::string str;
};

// Sizes the lists are kept at (the common variables C1..C1000 sit at 1..1000).
constexpr int kCarryGroups = 25;
constexpr int kStageClearCount = 1000;
constexpr int kCommonVarCount = 1001;
constexpr int kStorySlots = 99;
constexpr int kUnlimitedLives = 999999;

class cSaveData : public cRecord {
public:
  int32_t m_bCharaStored = 0;
  cVector<int32_t> m_CarryFlag;
  cVector<cCharaState> m_CharaState;
  int32_t m_nMapX = 0;
  int32_t m_nMapY = 0;
  // The world-map entry being played, set whenever a stage is entered from the
  // map. Files hold a word in its place that is never read back.
  cWorldStage *m_pWorldStage = nullptr;
  int32_t m_nWorldStageWord = 0;
  cVector<int32_t> m_StageClear;
  int32_t m_nRound = 0;
  cVector<int32_t> m_CommonVar;
  std::string m_strStagePath;
  std::string m_strStageName;
  int32_t m_bPart = 0;
  int32_t m_nPartX = 0;
  int32_t m_nPartY = 0;
  int32_t m_nStageNo = 0;
  int32_t m_nPart = 0;
  int32_t m_nStartLife = 0;
  int32_t m_nLife = 0;
  int32_t m_nScore = 0;
  int32_t m_nStageScore = 0;
  int32_t m_nTotalScore = 0;
  int32_t m_nResultTime = 0;
  int32_t m_nResultClearTime = 0;
  int32_t m_nResultHp = 0;
  int32_t m_nResultSp = 0;
  int32_t m_bMultiPart = 0;
  int32_t m_nStageBgm = 0;
  int32_t m_bStageBgmLoop = 0;
  int32_t m_nMapDir = 0;
  int32_t m_bMapReturn = 0;
  int32_t m_nMapReturnX = 0;
  int32_t m_nMapReturnY = 0;
  cVector<cClearedStage> m_ClearedStage;
  int32_t m_nChallengeStage = 0;
  cVector<cChallengeRecord> m_ChallengeRecord;
  cVector<int32_t> m_SavedCommonVar;
  int32_t m_nSavedLife = 0;
  int32_t m_nSavedStageScore = 0;
  int32_t m_nSlot = 0;
  int32_t m_bAutoSave = 0;
  SYSTEMTIME m_Time = {};
  std::string m_strPlayerName;
  int32_t m_bRankingPreview = 0;
  int32_t m_nRankingGenre = 0;
  int32_t m_bNextStart = 0;
  int32_t m_nNextStartX = 0;
  int32_t m_nNextStartY = 0;
  int32_t m_nNextStartDir = 0;

  cSaveData();

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  // The head of a save, everything before its lists: the fields, the strings
  // and the time of the last save. The stream is damaged when it ends early.
  void LoadHead(cFile &f);

  void Reset();
  void Normalize();
  void SetStagePath(const std::string &path, int bPart, int nPartX, int nPartY);
  void AddClearedStage(const STAGEPATH &path, const STAGENAME &name, int bPart, int nPartX, int nPartY, int nScore);
  int GetStageScore(const std::string &name);
  void RecountTotal();
  void StoreStatus();
  void RestoreStatus(int bFlag);
  void StoreCharaState(int nPlayer, const cEdChara &chara, int nHp, int nSp, int16_t sGroup4a, uint8_t byGroup4b,
                       uint8_t byGroup4c, int nTime, int nLife, int nBgm);
  void RestoreCharaState(int nPlayer, cEdChara &chara);
  void RestoreCharaState2(int nPlayer, int *pHp, int *pSp);
  void ClearCharaState();
  void NewRound();
  void ShiftRankingGenre(int nMode, int n);
  // A cleared challenge stage (m_nStageNo): its mark, its best result with the
  // gain added to the total, and the next stage opened.
  void AddChallengeClear();

  // The story slots and Challenge.dat (story_slots.cpp). Every write is whole
  // or nothing; a read is checked whole before anything of this record changes.
  bool SaveSlot(int nSlot);
  int LoadSlot(int nSlot);
  int LoadChallenge();
  bool SaveChallenge();

private:
  // Lists that a file (or a caller) left short are padded so that every index
  // the game uses is there.
  void PadLists();
};

extern cSaveData g_SaveData;
extern cSaveData g_SaveDataAtStart;
extern cSaveData g_SaveDataAtStartPrev;

// Appends the part suffix "_cXXX_Y" to a stage name (before a final '.').
void MakeChallengeName(std::string &name, int bPart, int nPartX, int nPartY);
// The file of part nPart of a stage played in parts, found from its key (the
// key without its final '.', "-n" and the stage extension) in its newest
// version; 0 (out unchanged) when there is none.
int MakeNextPartPath(std::string &out, const std::string &stageKey, int nPart);
// The lives a stage starts with in a play mode: unlimited, or the project's
// start lives (and the lives left one fewer, the life in play not counted).
void SetStartLives(cSaveData &sd, int nMode);
