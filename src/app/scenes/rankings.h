// Rankings: per stage five genres of 20 places (score, remaining time, clear
// time, remaining HP, remaining SP), their .rkg files and their drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/record.h"

struct DDSURFACEDATA;

constexpr int kRankingGenres = 5;
constexpr int kRankingPlaces = 20;

class cRankingEntry : public cRecord {
public:
  int32_t m_bValid = 0;
  std::string m_strName;
  int32_t m_nValue = 0;

  cRankingEntry();
  void BuildFieldTable(int nVersion) override;
};

class cRankingList : public cRecord {
public:
  int32_t m_bHigherFirst = 1;
  cVector<cRankingEntry> m_Entry;

  cRankingList();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void SetDefault();

  // The place 0..19 a value would take (after equal ones), -1 for none.
  int FindRank(int nValue);
  void AddEntry(const std::string &name, int nValue);
  void Draw(DDSURFACEDATA *surface, int x, int y, int nGenre, int nMark);
};

class cRanking : public cRecord {
public:
  cVector<cRankingList> m_List;

  cRanking();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void SetDefault();
  void Draw(DDSURFACEDATA *surface, int x, int y, int nGenre, int nMark);
};

extern cRanking g_Ranking;

// The ranking file of a stage key in a play mode (0 story, 1 challenge, 2 free);
// false for another mode, or when the path would not fit (with a report line).
bool MakeRankingPath(std::string &out, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY);
// Loads the file whole or not at all; anything else gives the default ranking and 0.
bool LoadRankingFile(cRanking &ranking, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY);
// A whole ranking file already in memory (version word first), read into the
// ranking only when it is complete and sound.
bool ReadRankingBytes(cRanking &ranking, const std::vector<uint8_t> &bytes);
// Writes it whole or not at all; false (with a report line) when nothing was written.
bool SaveRankingFile(cRanking &ranking, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY);

// The stage result panel: a line per genre the stage and the play mode rank,
// with the places taken marked.
void DrawResultPanel(DDSURFACEDATA *surface, int x, int y, const int *pNewPlace);

// "mm:ss.hh" of a time in 1/100 s; the minutes take as many digits as they need.
void TimeToText(std::string &out, int nHundredths);
// The decimal digits of a value, at least nWidth of them, blank- or zero-filled,
// with "-" for a negative value and, when asked, "+" for the others.
void IntToText(std::string &out, int nValue, int nWidth, int bZeroFill, int bPlusSign);
