/*
 * Implements animation frames, animations and the four-action sets built from them. Each record
 * registers its plain fields and strings by file version in BuildFieldTable, and cRecord::Load and
 * Save handle that part; the child lists are not registered, so Load and Save add them after the
 * body as a count and its entries. Copying also lists the members by hand, so a new member must be
 * added to operator= as well as to the field table.
 */
#include "data/db_anime.h"

#include "data/db_row.h"

// ---- cDbAnimeFrame ----

cDbAnimeFrame::cDbAnimeFrame() {}

cDbAnimeFrame::cDbAnimeFrame(const cDbAnimeFrame &src) : cDbAnimeFrame() { *this = src; }

cDbAnimeFrame &cDbAnimeFrame::operator=(const cDbAnimeFrame &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_nCell = src.m_nCell;
  m_nTime = src.m_nTime;
  m_bKeyFrame = src.m_bKeyFrame;
  return *this;
}

void cDbAnimeFrame::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nCell);
  AddField(&m_nTime);
  AddField(&m_bKeyFrame);
}

// ---- cDbAnime ----

cDbAnime::cDbAnime() {
  // The clear zeroes m_byParam and does not reach the unregistered m_Frame, so both are set after
  // it.
  ClearRowFor782(*this);
  m_Frame.assign(1, cDbAnimeFrame());
  m_byParam = 1;
}

cDbAnime::cDbAnime(const cDbAnime &src) : cDbAnime() { *this = src; }

cDbAnime &cDbAnime::operator=(const cDbAnime &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_Frame = src.m_Frame;
  m_sParam1 = src.m_sParam1;
  m_byParam = src.m_byParam;
  m_sParam2 = src.m_sParam2;
  return *this;
}

void cDbAnime::BuildFieldTable(int nVersion) {
  // As an unsigned value a negative version compares as a very high one and gets all the fields.
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_sParam1, 1, v >= 55);
  AddField(&m_byParam, 1, v >= 55);
  AddField(&m_sParam2, 1, v >= 55);
  AddString(&m_strName);
}

void cDbAnime::Load(cFile &f) {
  cRecord::Load(f);
  uint32_t n = 0;
  // On a damaged body or an impossible count the old frames stay, as the list is replaced only
  // below.
  if (f.Damaged() || !ReadListCount(f, n, cDbAnimeFrame::kMinBytes)) return;
  // Starting from default frames gives fields that a file lacks their defaults.
  m_Frame.assign(n, cDbAnimeFrame());
  for (uint32_t i = 0; i < n && !f.Damaged(); ++i) m_Frame.At((int)i).Load(f);
}

void cDbAnime::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Frame);
}

// ---- cDbAnimeSet ----

static const char *const kActionNames[4] = {"立ち", "立ち移動", "飛行", "飛行移動"};

cDbAnimeSet::cDbAnimeSet() {
  SetDefault();
}

cDbAnimeSet::cDbAnimeSet(const cDbAnimeSet &src) : cDbAnimeSet() { *this = src; }

cDbAnimeSet &cDbAnimeSet::operator=(const cDbAnimeSet &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nInvincibleCellOffset = src.m_nInvincibleCellOffset;
  m_nFullSizeCellOffset = src.m_nFullSizeCellOffset;
  m_nFlyCellOffset = src.m_nFlyCellOffset;
  m_Action = src.m_Action;
  return *this;
}

void cDbAnimeSet::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nInvincibleCellOffset, 1);
  AddField(&m_nFullSizeCellOffset, 1);
  AddField(&m_nFlyCellOffset, 1, v >= 119);
  AddString(&m_strName);
}

// Cleared actions are appended, or the actions from index 4 on dropped.
void cDbAnimeSet::FitToFourActions() {
  while (m_Action.size() < 4) m_Action.push_back(cDbAnime());
  if (m_Action.size() > 4) m_Action.erase(m_Action.begin() + 4, m_Action.end());
}

// Actions already present keep their frames; only their number and names are forced.
void cDbAnimeSet::SetDefault() {
  ClearRowFor782(*this);
  m_nInvincibleCellOffset = 4;
  m_nFullSizeCellOffset = 8;
  m_nFlyCellOffset = 0;
  FitToFourActions();
  for (int i = 0; i < 4; ++i) m_Action.At(i).m_strName = kActionNames[i];
}

void cDbAnimeSet::Load(cFile &f) {
  cRecord::Load(f);
  uint32_t n = 0;
  if (f.Damaged() || !ReadListCount(f, n, cDbAnime::kMinBytes)) return;
  m_Action.assign(n, cDbAnime());
  for (uint32_t i = 0; i < n && !f.Damaged(); ++i) m_Action.At((int)i).Load(f);
  // The version repairs below run only on a set that was read whole.
  if (f.Damaged()) return;
  // Sets of the oldest editors always had the four actions.
  if (g_FileVersion < 119) FitToFourActions();
  // The two flying actions were renamed; their frames stay.
  if (g_FileVersion < 128) {
    // Files of 119 to 127 may hold another number of actions, and At(2) and At(3) need four. A set
    // with 2 actions gets two default ones, which are then named.
    FitToFourActions();
    m_Action.At(2).m_strName = kActionNames[2];
    m_Action.At(3).m_strName = kActionNames[3];
  }
}

void cDbAnimeSet::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Action);
}
