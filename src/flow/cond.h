// Conditions, condition lists and key conditions: the stored records that say
// when a flow, a command or a definition may act.
#pragma once

#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "core/record.h"

// One condition: a variable, status, state or distance test.
class cCond : public cRecord {
public:
  cCond();
  cCond(const cCond &src);
  cCond &operator=(const cCond &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  uint8_t m_byKind = 0;
  int32_t m_nValue = 0;
  int32_t m_nRandMin = 0;
  int32_t m_nRandMax = 0;
  uint8_t m_bySubject = 0;
  uint8_t m_byStatus = 0;
  uint8_t m_byLeftKind = 0;
  uint8_t m_byLeftVarKind = 0;
  int16_t m_sIndex = 0;
  uint8_t m_bySource = 0;
  uint8_t m_byOpSubject = 0;
  uint8_t m_byOpStatus = 0;
  uint8_t m_byOpVarKind = 0;
  int16_t m_sOpIndex = 0;
  uint8_t m_byCompare = 0;
  uint8_t m_bPercent = 0;
  uint8_t m_byShape = 0;

  // The distance condition's reach in dots: its dots plus its half blocks x
  // 16, held far beyond any stage so that edges worked out from it stay in range.
  int RangeReach() const;

private:
  // Older files hold two 16-bit values here that nothing reads.
  int16_t m_sOldValue[2] = {0, 0};
};

// The conditions that gate one command, with their mode.
class cCondList : public cRecord {
public:
  cCondList();
  cCondList(const cCondList &src);
  cCondList &operator=(const cCondList &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  uint8_t m_bEnabled = 0;
  uint8_t m_byMode = 0;
  cVector<cCond> m_Cond;
};

// Keys of a key condition: 10 direction logs, then 9 button logs.
constexpr int kKeyCondKeys = 19;

// One step of a flow's key sequence.
class cKeyCond : public cRecord {
public:
  cKeyCond();
  cKeyCond(const cKeyCond &src);
  cKeyCond &operator=(const cKeyCond &src);

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  // The state of a key (0 ignore, 1 pressed, 2 released); a key the record
  // holds no state for is ignored.
  int GetKeyState(int nKey) const {
    return nKey >= 0 && (size_t)nKey < m_byKeyState.size() ? m_byKeyState[(size_t)nKey] : 0;
  }

  uint8_t m_bRelativeDir = 0;
  int16_t m_sHoldMin = 0;
  int16_t m_sHoldMax = 0;
  uint8_t m_bHoldAny = 0;
  uint8_t m_byMode = 0;
  cVector<uint8_t> m_byKeyState;
};

// The list readers: a count, then that many default records, each loaded.
// False when the stream is damaged. The owner is not used.
bool LoadCondVector(cRecord *pOwner, cVector<cCond> &vec, cFile &f);
bool LoadKeyCondVector(cRecord *pOwner, cVector<cKeyCond> &vec, cFile &f);
void SaveCondVector(cVector<cCond> &vec, cFile &f);

// Gives a command's pointer a new default condition list.
void MakeCondList(std::shared_ptr<cCondList> &p);
