/*
 * Implements sword types and their hit frames. A type's registered body is followed in the file by
 * its frame count and frames, and a default type has a single frame. Both records set their
 * defaults after ClearRowFor782, which would otherwise zero them.
 */
#include "data/db_sword_type.h"

#include "data/db_row.h"

// ---- cDbSwordFrame ----

cDbSwordFrame::cDbSwordFrame() {
  ClearRowFor782(*this);
  // This default also serves files that lack the flip fields, since the list reader loads over
  // frames built here.
  m_bFlipX = 1;
}

cDbSwordFrame::cDbSwordFrame(const cDbSwordFrame &src) : cDbSwordFrame() { *this = src; }

cDbSwordFrame &cDbSwordFrame::operator=(const cDbSwordFrame &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_nX = src.m_nX;
  m_nY = src.m_nY;
  m_bFlipX = src.m_bFlipX;
  m_bFlipY = src.m_bFlipY;
  m_nPlace = src.m_nPlace;
  m_nSrcX = src.m_nSrcX;
  m_nSrcY = src.m_nSrcY;
  m_nWidth = src.m_nWidth;
  m_nHeight = src.m_nHeight;
  m_nTime = src.m_nTime;
  return *this;
}

void cDbSwordFrame::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nX, 1);
  AddField(&m_nY, 1);
  // Before 138 neither flip field is in the file, so the body is two values shorter.
  AddField(&m_bFlipX, 1, v >= 138);
  AddField(&m_bFlipY, 1, v >= 138);
  AddField(&m_nPlace, 1);
  AddField(&m_nSrcX, 1);
  AddField(&m_nSrcY, 1);
  AddField(&m_nWidth, 1);
  AddField(&m_nHeight, 1);
  AddField(&m_nTime, 1);
}

// ---- cDbSwordType ----

cDbSwordType::cDbSwordType() {
  SetDefault();
}

cDbSwordType::cDbSwordType(const cDbSwordType &src) : cDbSwordType() { *this = src; }

cDbSwordType &cDbSwordType::operator=(const cDbSwordType &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nReserved = src.m_nReserved;
  m_strBmpLeft = src.m_strBmpLeft;
  m_strBmpRight = src.m_strBmpRight;
  m_Frame = src.m_Frame;
  return *this;
}

void cDbSwordType::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nReserved, 1, v >= 151);
  AddString(&m_strName);
  AddString(&m_strBmpLeft);
  AddString(&m_strBmpRight);
}

void cDbSwordType::SetDefault() {
  ClearRowFor782(*this);
  cDbSwordFrame frame;
  // The frame constructor leaves the time at 0, so the default frame is given one tenth of a
  // second.
  frame.m_nTime = 1;
  m_Frame.assign(1, frame);
}

void cDbSwordType::Load(cFile &f) {
  cRecord::Load(f);
  uint32_t n = 0;
  // A failed count leaves the type with the frames it had before.
  if (f.Damaged() || !ReadListCount(f, n, cDbSwordFrame::kMinBytes)) return;
  // Frames of files older than 138 keep m_bFlipX 1 and m_bFlipY 0.
  m_Frame.assign(n, cDbSwordFrame());
  // Damage ends the loop early, and the frames not reached stay as the constructor made them.
  for (uint32_t i = 0; i < n && !f.Damaged(); ++i) m_Frame.At((int)i).Load(f);
  if (g_FileVersion < 153) m_nReserved = 0;
}

// The body must go first, as Load reads the frame count straight after it.
void cDbSwordType::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Frame);
}
