// Sound effects (Sound.dat). Sound row n plays as sound-bank entry n + 16.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

class cDbSound : public cRecord {
public:
  std::string m_strName;
  std::string m_strFile;    // the WAV sound
  int32_t m_nReserved = 0;  // carried, never interpreted

  // Built for 782 and cleared (also the fill of the table reader).
  cDbSound();
  cDbSound(const cDbSound &src);
  cDbSound &operator=(const cDbSound &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};
