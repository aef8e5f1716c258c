// The player's own settings, kept as user_data\Option.dat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"

class cOptionData : public cRecord {
public:
  int32_t m_nColorScheme = 0;    // 0..23, the 8-bit palette mode's colours
  int32_t m_bBgm = 1;            // music on
  int32_t m_nVolume = 7;         // 0..10, sound-effect volume step
  int32_t m_nRankEntryMode = 0;  // 0..3, how a ranking entry is registered
  std::string m_strRankName;     // the fixed ranking name

  cOptionData();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void SetDefault();
  // Values outside their ranges take their defaults.
  void Normalize();
  // True when both hold the same options.
  bool SameAs(const cOptionData &o) const;
};

extern cOptionData g_OptionData;

// Reads Option.dat into the options, whole or not at all: a missing file keeps
// the defaults, a damaged one too (with a report line). 1 when it was read;
// a newer program's file that reads whole is read, with a report line.
int LoadOptionFile(cOptionData &opt, const char *path);
// A whole Option.dat already in memory (version word first): 1 when it was read.
int ReadOptionBytes(cOptionData &opt, const std::vector<uint8_t> &bytes);
// Writes Option.dat whole or not at all; false (with a report line) when it failed.
// A newer program's file is kept: true when the options were not changed
// (bChanged false), else false with a box that says so.
bool SaveOptionFile(cOptionData &opt, const char *path, bool bChanged = true);
