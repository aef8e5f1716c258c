// Exclusive chara bitmaps (Bmp_CharaExc.dat).
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

class cDbBmpCharaExc : public cRecord {
public:
  std::string m_strName;
  int32_t m_nReserved = 0;  // carried, never interpreted
  std::string m_strFile;
  int32_t m_bBigCell = 0;    // cells are m_nCellScale × 32 dots square
  int32_t m_nCellScale = 2;

  // Cleared, m_bBigCell 0, m_nCellScale 2 (also the fill of the table reader).
  cDbBmpCharaExc();
  cDbBmpCharaExc(const cDbBmpCharaExc &src);
  cDbBmpCharaExc &operator=(const cDbBmpCharaExc &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;

  // The cell scale to compute with: a stored scale that cannot divide the
  // 16-cell sheet (0, negative, above 16) stays in the row but counts as 2.
  int32_t GetCellScale() const;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};
