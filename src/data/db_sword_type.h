// Sword types (SwordType.dat): two bitmaps and a sequence of hit frames.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"

class cDbSwordFrame : public cRecord {
public:
  int32_t m_nX = 0;       // hit box offset from the placement point
  int32_t m_nY = 0;
  int32_t m_bFlipX = 1;   // facing right subtracts m_nX
  int32_t m_bFlipY = 0;   // facing right subtracts m_nY
  int32_t m_nPlace = 0;   // 0 front, 1 behind, 2 above, 3 below
  int32_t m_nSrcX = 0;    // picture corner in the sword bitmap
  int32_t m_nSrcY = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nTime = 0;    // tenths of a second

  // Built for 782, cleared, m_bFlipX 1 (the frame every list reader appends).
  cDbSwordFrame();
  cDbSwordFrame(const cDbSwordFrame &src);
  cDbSwordFrame &operator=(const cDbSwordFrame &src);
  void BuildFieldTable(int nVersion) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};

class cDbSwordType : public cRecord {
public:
  std::string m_strName;
  int32_t m_nReserved = 0;  // carried, never interpreted
  std::string m_strBmpLeft;
  std::string m_strBmpRight;
  cVector<cDbSwordFrame> m_Frame;

  // Built for 782 and given SetDefault (also the fill of the table reader).
  cDbSwordType();
  cDbSwordType(const cDbSwordType &src);
  cDbSwordType &operator=(const cDbSwordType &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void SetDefault();

  static constexpr size_t kMinBytes = kMinRecordBytes + 4;  // body and frame count
};
