#include "flow/cond.h"

// ---- cCond ----

cCond::cCond() {}
cCond::cCond(const cCond &src) : cRecord() { *this = src; }
cCond &cCond::operator=(const cCond &src) = default;

int cCond::RangeReach() const {
  constexpr int64_t kMaxReach = int64_t(1) << 24;
  const int64_t n = (int64_t)m_nValue * 16 + m_sOpIndex;
  return (int)(n < -kMaxReach ? -kMaxReach : (n > kMaxReach ? kMaxReach : n));
}

void cCond::BuildFieldTable(int nVersion) {
  const bool bOld = nVersion < 110;  // older conditions knew only the kind, the value and two spare words
  ClearTables();
  AddField(&m_byKind);
  AddField(&m_nValue);
  AddField(&m_sOldValue[0], 1, bOld);
  AddField(&m_sOldValue[1], 1, bOld);
  AddField(&m_nRandMin, 1, !bOld);
  AddField(&m_nRandMax, 1, !bOld);
  AddField(&m_bySubject, 1, !bOld);
  AddField(&m_byStatus, 1, !bOld);
  AddField(&m_byLeftKind, 1, !bOld);
  AddField(&m_byLeftVarKind, 1, !bOld);
  AddField(&m_sIndex, 1, !bOld);
  AddField(&m_bySource, 1, !bOld);
  AddField(&m_byOpSubject, 1, !bOld);
  AddField(&m_byOpStatus, 1, !bOld);
  AddField(&m_byOpVarKind, 1, !bOld);
  AddField(&m_sOpIndex, 1, !bOld);
  AddField(&m_byCompare);
  AddField(&m_bPercent, 1, nVersion >= 43);
  AddField(&m_byShape);
}

// Steps 3 and 4 of the migration: a status number at or above the threshold
// moves up, for the left side and for a status operand, unless the owner is the
// system of that time (owner 2).
static void ShiftCondStatus(cCond &c, int8_t nFrom) {
  if (c.m_byLeftKind == 0 && c.m_bySubject != 2 && (int8_t)c.m_byStatus >= nFrom) c.m_byStatus++;
  if (c.m_bySource == 2 && c.m_byOpSubject != 2 && (int8_t)c.m_byOpStatus >= nFrom) c.m_byOpStatus++;
}

void cCond::Load(cFile &f) {
  cRecord::Load(f);
  const uint32_t v = g_FileVersion;
  if (v >= 782) return;
  if (v < 160 && (int8_t)m_byKind >= 5) m_byKind += 2;
  if (v <= 160 && m_byKind == 6 && m_byStatus == 2) m_byCompare ^= 1;
  if (v < 168 && m_byKind == 4) ShiftCondStatus(*this, 10);
  if (v < 203 && m_byKind == 4) ShiftCondStatus(*this, 5);
  if (v < 210 && m_byKind == 5 && m_bySubject != 2 && (int8_t)m_byStatus >= 6) m_byStatus++;
  if (v < 657 && m_byKind == 7) m_bySubject = 0;
  if (v < 745 && m_byKind == 7) m_byLeftKind = 0;
  if (v < 746 && m_byKind == 7) {
    m_bySource = 1;
    m_byOpSubject = 1;
  }
  if (v < 767 && (m_byKind == 4 || m_byKind == 5)) {
    // Targets 2 to 4 came in between target 1 and the system.
    if ((int8_t)m_bySubject >= 2) m_bySubject += 3;
    if ((int8_t)m_byOpSubject >= 2) m_byOpSubject += 3;
  }
}

void cCond::Save(cFile &f) { cRecord::Save(f); }

// ---- cCondList ----

cCondList::cCondList() {}
cCondList::cCondList(const cCondList &src) : cRecord() { *this = src; }
cCondList &cCondList::operator=(const cCondList &src) = default;

void cCondList::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bEnabled);
  AddField(&m_byMode);
}

void cCondList::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  // Lists of older files hold no conditions; what follows belongs to the command.
  if (g_FileVersion > 765) LoadCondVector(this, m_Cond, f);
}

void cCondList::Save(cFile &f) {
  cRecord::Save(f);
  SaveCondVector(m_Cond, f);
}

void MakeCondList(std::shared_ptr<cCondList> &p) { p = std::make_shared<cCondList>(); }

// ---- cKeyCond ----

cKeyCond::cKeyCond() { SetDefault(); }
cKeyCond::cKeyCond(const cKeyCond &src) : cRecord() { *this = src; }
cKeyCond &cKeyCond::operator=(const cKeyCond &src) = default;

void cKeyCond::SetDefault() {
  m_bRelativeDir = 0;
  m_sHoldMin = 0;
  m_sHoldMax = 0;
  m_bHoldAny = 0;
  m_byMode = 0;
  m_byKeyState.assign(kKeyCondKeys, 0);
}

void cKeyCond::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bRelativeDir);
  AddField(&m_sHoldMin);
  AddField(&m_sHoldMax);
  AddField(&m_bHoldAny);
  AddField(&m_byMode);
}

void cKeyCond::Load(cFile &f) {
  cRecord::Load(f);
  int32_t n = f.ReadInt32();
  if (f.Damaged() || !f.CheckCount(n, 1)) return;
  // The states as stored: the matcher treats the keys past them as ignored.
  m_byKeyState.assign((size_t)n, 0);
  if (n) f.Read(m_byKeyState.data(), (size_t)n);
}

void cKeyCond::Save(cFile &f) {
  cRecord::Save(f);
  f.WriteInt32((int32_t)m_byKeyState.size());
  if (!m_byKeyState.empty()) f.Write(m_byKeyState.data(), m_byKeyState.size());
}

// ---- list readers ----

// A condition body holds at least its field count and its string count.
static constexpr size_t kMinCondBytes = 8;
// A key condition adds its state count.
static constexpr size_t kMinKeyCondBytes = 12;

bool LoadCondVector(cRecord *, cVector<cCond> &vec, cFile &f) { return LoadRecordList(f, vec, kMinCondBytes); }

bool LoadKeyCondVector(cRecord *, cVector<cKeyCond> &vec, cFile &f) {
  return LoadRecordList(f, vec, kMinKeyCondBytes);
}

void SaveCondVector(cVector<cCond> &vec, cFile &f) { SaveRecordList(f, vec); }
