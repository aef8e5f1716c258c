// Animated effects (Effect.dat): a horizontal bitmap strip and its frames.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"

class cDbEffectFrame : public cRecord {
public:
  int32_t m_nCell = 0;
  int32_t m_nTime = 1;  // tenths of a second

  cDbEffectFrame();
  cDbEffectFrame(const cDbEffectFrame &src);
  cDbEffectFrame &operator=(const cDbEffectFrame &src);
  void BuildFieldTable(int nVersion) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};

class cDbEffect : public cRecord {
public:
  std::string m_strName;
  int32_t m_nReserved = 0;  // carried, never interpreted
  std::string m_strFile;    // cell n lies at x = n × m_nWidth, y = 0
  int32_t m_nWidth = 32;
  int32_t m_nHeight = 32;
  int32_t m_bScale = 0;     // drawn enlarged by a size factor above 1
  cVector<cDbEffectFrame> m_Frame;

  // Built for 782, SetDefault, no frames (also the fill of the table reader).
  cDbEffect();
  cDbEffect(const cDbEffect &src);
  cDbEffect &operator=(const cDbEffect &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  // Cleared, 32 × 32, no scaling; the frames stay.
  void SetDefault();

  static constexpr size_t kMinBytes = kMinRecordBytes + 4;  // body and frame count
};
