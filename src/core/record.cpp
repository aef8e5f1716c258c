#include "core/record.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/text.h"
#include "platform/fs.h"

uint32_t g_FileVersion = 0;
uint32_t g_DataVersion = 0;
int g_bStripCR = 0;

// ---- cFile ----

cFile::cFile(std::vector<uint8_t> bytes, bool bWriting) : m_Bytes(std::move(bytes)), m_bWriting(bWriting) {}

bool cFile::Read(void *p, size_t n) {
  if (m_bDamaged || n > m_Bytes.size() - m_nPos) {
    m_bDamaged = true;
    return false;
  }
  if (n) std::memcpy(p, m_Bytes.data() + m_nPos, n);
  m_nPos += n;
  return true;
}

int32_t cFile::ReadInt32() {
  int32_t v = 0;
  if (!ReadValue(v)) return 0;
  return v;
}

bool cFile::CheckCount(int64_t count, size_t minBytes) {
  if (m_bDamaged || count < 0) {
    m_bDamaged = true;
    return false;
  }
  if (minBytes && (uint64_t)count > Remaining() / minBytes) {
    m_bDamaged = true;
    return false;
  }
  return true;
}

bool cFile::Skip(size_t n) {
  if (m_bDamaged || n > m_Bytes.size() - m_nPos) {
    m_bDamaged = true;
    return false;
  }
  m_nPos += n;
  return true;
}

void cFile::Write(const void *p, size_t n) {
  const uint8_t *b = (const uint8_t *)p;
  m_Bytes.insert(m_Bytes.end(), b, b + n);
}

// ---- table entries ----

FIELDDATA &FIELDDATA::operator=(const FIELDDATA &src) {
  lpData = (char *)lpOwner + ((const char *)src.lpData - (const char *)src.lpOwner);
  nCount = src.nCount;
  cbSize = src.cbSize;
  return *this;
}

STRINGDATA &STRINGDATA::operator=(const STRINGDATA &src) {
  lpStr = (std::string *)((char *)lpOwner + ((const char *)src.lpStr - (const char *)src.lpOwner));
  return *this;
}

// ---- cRecord ----

void cRecord::AddString(std::string *p, int nCount, bool bPresent) {
  if (!bPresent) return;
  for (int i = 0; i < nCount; ++i) m_Strings.push_back(STRINGDATA(this, p));
}

void cRecord::ClearTables() {
  m_Fields.clear();
  m_Strings.clear();
}

void cRecord::Clear() {
  BuildFieldTable((int)g_DataVersion);
  for (auto &fd : m_Fields) std::memset(fd.lpData, 0, (size_t)fd.nCount * (size_t)fd.cbSize);
  for (auto &sd : m_Strings) sd.lpStr->clear();
}

void cRecord::CopyData(const cRecord &src) {
  cRecord &s = const_cast<cRecord &>(src);
  BuildFieldTable((int)g_DataVersion);
  s.BuildFieldTable((int)g_DataVersion);
  for (int i = 0; i < (int)m_Fields.size(); ++i) {
    FIELDDATA &d = m_Fields.At(i);
    std::memmove(d.lpData, s.m_Fields.At(i).lpData, (size_t)d.cbSize * (size_t)d.nCount);
  }
  for (int i = 0; i < (int)s.m_Strings.size(); ++i) *m_Strings.At(i).lpStr = *s.m_Strings.At(i).lpStr;
}

cRecord &cRecord::operator=(const cRecord &src) {
  if (this == &src) return *this;
  BuildFieldTable((int)g_DataVersion);
  src.RegisterFieldsConst((int)g_DataVersion);
  m_Fields.resize(src.m_Fields.size(), FIELDDATA(this, nullptr, 0, 0));
  for (size_t i = 0; i < src.m_Fields.size(); ++i) {
    m_Fields[i].lpOwner = this;
    m_Fields[i] = src.m_Fields[i];
  }
  m_Strings.resize(src.m_Strings.size(), STRINGDATA(this, nullptr));
  for (size_t i = 0; i < src.m_Strings.size(); ++i) {
    m_Strings[i].lpOwner = this;
    m_Strings[i] = src.m_Strings[i];
  }
  return *this;
}

void cRecord::Load(cFile &f) {
  BuildFieldTable((int)g_FileVersion);
  // A file from a newer program cannot be read: its fields are not ours.
  if (g_FileVersion > kDataVersion) f.SetDamaged();
  int32_t n = f.ReadInt32();
  if (!f.Damaged() && (n < 0 || n > (int32_t)m_Fields.size())) f.SetDamaged();
  for (int32_t i = 0; i < n && !f.Damaged(); ++i) {
    FIELDDATA &fd = m_Fields.At(i);
    f.Read(fd.lpData, (size_t)fd.nCount * (size_t)fd.cbSize);
  }
  LoadStrings(f);
  if (g_DataVersion != g_FileVersion) BuildFieldTable((int)g_DataVersion);
}

void cRecord::LoadStrings(cFile &f) {
  int32_t m = f.Damaged() ? 0 : f.ReadInt32();
  if (!f.Damaged() && (m < 0 || m > (int32_t)m_Strings.size())) f.SetDamaged();
  for (int32_t i = 0; i < m && !f.Damaged(); ++i) {
    STRINGDATA &sd = m_Strings.At(i);
    int32_t len = f.ReadInt32();
    if (f.Damaged()) break;
    // An empty string is its length word alone; it may be the file's last word.
    if (len <= 0 || (len > 1 && (size_t)len > f.Remaining())) {
      f.SetDamaged();
      break;
    }
    if (len == 1) {
      sd.lpStr->clear();
      continue;
    }
    // The string is its bytes up to the first NUL, never past its stored length.
    const char *p = (const char *)f.Bytes().data() + f.Position();
    *sd.lpStr = std::string(p, strnlen(p, (size_t)len));
    f.Skip((size_t)len);
  }
  if (g_bStripCR) StripCR();
}

void cRecord::StripCR() {
  for (auto &sd : m_Strings) {
    std::string &s = *sd.lpStr;
    size_t nul = s.find('\0');
    std::string head = s.substr(0, nul);
    std::string out;
    out.reserve(head.size());
    for (char c : head)
      if (c != '\r') out.push_back(c);
    if (nul != std::string::npos) out += s.substr(nul);
    s = out;
  }
}

void cRecord::Save(cFile &f) {
  BuildFieldTable((int)g_DataVersion);
  f.WriteInt32((int32_t)m_Fields.size());
  for (auto &fd : m_Fields) f.Write(fd.lpData, (size_t)fd.nCount * (size_t)fd.cbSize);
  SaveStrings(f);
}

void cRecord::SaveStrings(cFile &f) {
  f.WriteInt32((int32_t)m_Strings.size());
  for (auto &sd : m_Strings) {
    std::string &s = *sd.lpStr;
    // Cut at the first NUL, and to what a file string may hold at a character boundary.
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    if (s.size() > kMaxSavedString) s.resize(SJISCutLength(s.c_str(), kMaxSavedString));
    int32_t len = (int32_t)s.size() + 1;
    f.WriteInt32(len);
    if (len != 1) f.Write(s.c_str(), (size_t)len);
  }
}

int cRecord::LoadFile(const char *path) {
  cFile *f = OpenLoadFile(path);
  if (!f) return 0;
  Load(*f);
  bool ok = !f->Damaged();
  CloseFile(f);
  return ok ? 1 : 0;
}

int cRecord::SaveFile(const char *path) {
  cFile *f = OpenSaveFile(path);
  if (!f) return 0;
  Save(*f);
  return CloseFile(f) ? 1 : 0;
}

// ---- opening and closing ----

// Whole files are read into memory; nothing a project holds comes near this.
static constexpr long kMaxRecordFileBytes = 1L << 30;

static bool ValidPath(const char *path) { return std::strlen(path) <= 259; }

cFile *OpenLoadBytes(std::vector<uint8_t> bytes) {
  cFile *f = new cFile(std::move(bytes));
  uint32_t version = 0;
  if (!f->ReadValue(version)) version = 0;  // an empty file: damaged, version 0
  g_FileVersion = version;
  return f;
}

cFile *OpenLoadFile(const char *path) {
  if (!path || !*path) path = "err";
  if (!ValidPath(path)) return nullptr;
  FILE *fp = OpenFile(path, "rb");
  if (!fp) return nullptr;
  std::vector<uint8_t> bytes;
  if (std::fseek(fp, 0, SEEK_END) == 0) {
    long size = std::ftell(fp);
    if (size > 0 && size <= kMaxRecordFileBytes) {
      bytes.resize((size_t)size);
      std::rewind(fp);
      bytes.resize(std::fread(bytes.data(), 1, (size_t)size, fp));
    }
  }
  std::fclose(fp);
  return OpenLoadBytes(std::move(bytes));
}

cFile *OpenSaveFile(const char *path) {
  if (!path || !*path) path = "err";
  if (!ValidPath(path)) return nullptr;
  std::string target = ResolvePath(path);
  if (target.empty()) return nullptr;
  // Make sure the file can be created before the caller writes into memory.
  std::string probe = target + ".tmp";
  FILE *fp = std::fopen(probe.c_str(), "wb");
  if (!fp) return nullptr;
  std::fclose(fp);
  cFile *f = new cFile({}, true);
  f->m_strPath = target;
  f->WriteValue(g_DataVersion);
  return f;
}

bool CloseFile(cFile *f) {
  if (!f) return false;
  bool ok = true;
  if (f->IsWriting()) {
    std::string tmp = f->m_strPath + ".tmp";
    FILE *fp = std::fopen(tmp.c_str(), "wb");
    ok = fp != nullptr;
    if (fp) {
      ok = std::fwrite(f->Bytes().data(), 1, f->Bytes().size(), fp) == f->Bytes().size();
      ok = (std::fclose(fp) == 0) && ok;
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, f->m_strPath, ec);
    if (!ok || ec) {
      std::filesystem::remove(tmp, ec);
      ok = false;
    }
  }
  delete f;
  return ok;
}
