// Animations (Anime.dat, and the actions of an animation set) and the
// animation sets of charas (AnimeSet.dat).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"

// One frame of an animation: a cell shown for a time in tenths of a second.
class cDbAnimeFrame : public cRecord {
public:
  int32_t m_nCell = 0;
  int32_t m_nTime = 1;
  int32_t m_bKeyFrame = 0;  // the frame a flow command lines the animation up on

  cDbAnimeFrame();
  cDbAnimeFrame(const cDbAnimeFrame &src);
  cDbAnimeFrame &operator=(const cDbAnimeFrame &src);
  void BuildFieldTable(int nVersion) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};

class cDbAnime : public cRecord {
public:
  std::string m_strName;
  cVector<cDbAnimeFrame> m_Frame;
  // Carried through load and save; nothing here reads them.
  int16_t m_sParam1 = 0;
  int8_t m_byParam = 1;
  int16_t m_sParam2 = 0;

  // Cleared, one default frame, m_byParam 1.
  cDbAnime();
  cDbAnime(const cDbAnime &src);
  cDbAnime &operator=(const cDbAnime &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  static constexpr size_t kMinBytes = kMinRecordBytes + 4;  // body and frame count
};

class cDbAnimeSet : public cRecord {
public:
  std::string m_strName;
  int32_t m_nInvincibleCellOffset = 4;
  int32_t m_nFullSizeCellOffset = 8;
  int32_t m_nFlyCellOffset = 0;
  cVector<cDbAnime> m_Action;  // 0 standing, 1 moving, 2 flying, 3 flying and moving

  // Built for 782 and given SetDefault (also the fill of the table reader).
  cDbAnimeSet();
  cDbAnimeSet(const cDbAnimeSet &src);
  cDbAnimeSet &operator=(const cDbAnimeSet &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void SetDefault();

  static constexpr size_t kMinBytes = kMinRecordBytes + 4;  // body and action count

private:
  void FitToFourActions();
};
