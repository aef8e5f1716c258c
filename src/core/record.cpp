#include "core/record.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "core/report.h"
#include "core/text.h"
#include "core/user_file.h"
#include "platform/fs.h"

uint32_t g_FileVersion = 0;
uint32_t g_DataVersion = 0;
int g_bStripCR = 0;

// ---- cFile ----

cFile::cFile(std::vector<uint8_t> bytes, bool bWriting)
    : m_Bytes(std::move(bytes)), m_pData(m_Bytes.data()), m_nSize(m_Bytes.size()), m_bWriting(bWriting) {}

cFile::cFile(std::unique_ptr<uint8_t[]> p, size_t nSize)
    : m_pFile(std::move(p)), m_pData(m_pFile.get()), m_nSize(nSize), m_bWriting(false) {}

const std::vector<uint8_t> &cFile::Bytes() const {
  if (m_pFile && m_Bytes.size() != m_nSize) m_Bytes.assign(m_pData, m_pData + m_nSize);
  return m_Bytes;
}

void cFile::Write(const void *p, size_t n) {
  const uint8_t *b = (const uint8_t *)p;
  m_Bytes.insert(m_Bytes.end(), b, b + n);
  m_pData = m_Bytes.data();
  m_nSize = m_Bytes.size();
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

// ---- shared layouts ----

// A registered member further than this from the object's start is not one of
// its members (no record class comes near it).
static constexpr ptrdiff_t kMaxMemberOffset = 1 << 20;

bool RECORDLAYOUT::SameAs(const RECORDLAYOUT &o) const {
  if (fields.size() != o.fields.size() || strings != o.strings || bInsideObject != o.bInsideObject) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].nOffset != o.fields[i].nOffset || fields[i].nCount != o.fields[i].nCount ||
        fields[i].cbSize != o.fields[i].cbSize)
      return false;
  return true;
}

namespace {

// The record whose BuildFieldTable is being run into a layout on this thread.
struct CAPTURE {
  const cRecord *pOwner = nullptr;
  RECORDLAYOUT *pLayout = nullptr;
};
thread_local CAPTURE t_Capture;

bool Reaches(ptrdiff_t off) { return off >= 0 && off < kMaxMemberOffset; }

// One class and version. A layout taken from one record is trusted for every
// record of the class once a few records at other addresses registered the
// very same offsets; until then each use builds afresh (so a single record,
// like the system data, simply builds as it always did). A class where one of
// them differs (a buffer on the heap, a field that depends on the record's
// data), or that registers anything outside itself, is built afresh for every
// record from then on.
enum LAYOUTSTATE { LAYOUT_UNPROVEN, LAYOUT_SHARED, LAYOUT_PER_RECORD };

struct LAYOUTENTRY {
  RECORDLAYOUT layout;
  LAYOUTSTATE state = LAYOUT_UNPROVEN;
  const void *pFirstOwner = nullptr;
  int nProofs = 0;  // records at other addresses that registered the same
};
constexpr int kProofsToShare = 4;

struct LAYOUTKEY {
  std::type_index type;
  int nVersion;
  bool operator==(const LAYOUTKEY &o) const { return type == o.type && nVersion == o.nVersion; }
};
struct LAYOUTKEYHASH {
  size_t operator()(const LAYOUTKEY &k) const { return k.type.hash_code() * 31u + (size_t)(uint32_t)k.nVersion; }
};

// Entries live until the program ends, so their layouts may be handed out by
// address. Records are built during static initialisation too: the registry
// is made at its first use.
struct LAYOUTREGISTRY {
  std::mutex mutex;
  std::unordered_map<LAYOUTKEY, std::unique_ptr<LAYOUTENTRY>, LAYOUTKEYHASH> map;
};
LAYOUTREGISTRY &Registry() {
  static LAYOUTREGISTRY *s_pRegistry = new LAYOUTREGISTRY();  // never destroyed: records outlive static destruction order
  return *s_pRegistry;
}

// A small per-thread cache of shared layouts: lists load records of one class
// after another, and this keeps the lock out of that loop.
struct FASTSLOT {
  const std::type_info *pType = nullptr;
  int nVersion = 0;
  const RECORDLAYOUT *pLayout = nullptr;
};
constexpr size_t kFastSlots = 16;
thread_local FASTSLOT t_Fast[kFastSlots];

size_t FastSlot(const std::type_info *pType, int nVersion) {
  return (((uintptr_t)pType >> 4) ^ (uintptr_t)(uint32_t)nVersion * 0x9E3779B1u) & (kFastSlots - 1);
}

}  // namespace

void cRecord::CaptureLayout(int nVersion, RECORDLAYOUT &out) const {
  out.fields.clear();
  out.strings.clear();
  out.bInsideObject = true;
  CAPTURE saved = t_Capture;
  t_Capture = {this, &out};
  // Running the registration changes nothing in the record but what it registers.
  const_cast<cRecord *>(this)->BuildFieldTable(nVersion);
  t_Capture = saved;
  out.fieldBytesBefore.assign(1, 0);
  out.runs.clear();
  for (auto &fd : out.fields) {
    out.fieldBytesBefore.push_back(out.fieldBytesBefore.back() + fd.Bytes());
    if (!out.runs.empty() && out.runs.back().nOffset + (ptrdiff_t)out.runs.back().nBytes == fd.nOffset)
      out.runs.back().nBytes += fd.Bytes();
    else
      out.runs.push_back({fd.nOffset, fd.Bytes()});
  }
}

const RECORDLAYOUT *cRecord::KnownLayout(int nVersion) const {
  const std::type_info *pType = &typeid(*this);
  const FASTSLOT &slot = t_Fast[FastSlot(pType, nVersion)];
  return slot.pType == pType && slot.nVersion == nVersion ? slot.pLayout : nullptr;
}

const RECORDLAYOUT &cRecord::Layout(int nVersion, RECORDLAYOUT &scratch) const {
  const std::type_info *pType = &typeid(*this);
  FASTSLOT &slot = t_Fast[FastSlot(pType, nVersion)];
  if (slot.pType == pType && slot.nVersion == nVersion) return *slot.pLayout;

  LAYOUTKEY key{std::type_index(*pType), nVersion};
  LAYOUTREGISTRY &reg = Registry();
  LAYOUTENTRY *pEntry = nullptr;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.map.find(key);
    if (it != reg.map.end()) pEntry = it->second.get();
    if (pEntry && pEntry->state == LAYOUT_SHARED) {
      slot = {pType, nVersion, &pEntry->layout};
      return pEntry->layout;
    }
  }
  CaptureLayout(nVersion, scratch);
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto &held = reg.map[key];
  if (!held) {
    held = std::make_unique<LAYOUTENTRY>();
    held->layout = scratch;
    held->pFirstOwner = this;
    held->state = scratch.bInsideObject ? LAYOUT_UNPROVEN : LAYOUT_PER_RECORD;
  } else if (held->state == LAYOUT_UNPROVEN && held->pFirstOwner != this) {
    if (!held->layout.SameAs(scratch) || !scratch.bInsideObject)
      held->state = LAYOUT_PER_RECORD;
    else if (++held->nProofs >= kProofsToShare)
      held->state = LAYOUT_SHARED;
  }
  return scratch;
}

// ---- cRecord ----

// A record's two tables are members at fixed places in it; they hold no
// pointer back, which keeps every record 16 bytes smaller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <>
cRecord *cRecordTable<FIELDDATA>::Owner() const {
  return (cRecord *)((char *)this - offsetof(cRecord, m_Fields));
}
template <>
cRecord *cRecordTable<STRINGDATA>::Owner() const {
  return (cRecord *)((char *)this - offsetof(cRecord, m_Strings));
}
#pragma GCC diagnostic pop

void cRecord::AddFieldEntry(void *p, int32_t nCount, int8_t cbSize) {
  if (t_Capture.pOwner == this) {
    RECORDLAYOUT &out = *t_Capture.pLayout;
    ptrdiff_t off = (const char *)p - (const char *)this;
    if (!Reaches(off)) out.bInsideObject = false;
    out.fields.push_back({off, nCount, cbSize});
    return;
  }
  m_Fields.push_back(FIELDDATA(this, p, nCount, cbSize));
}

void cRecord::AddString(std::string *p, int nCount, bool bPresent) {
  if (!bPresent) return;
  if (t_Capture.pOwner == this) {
    RECORDLAYOUT &out = *t_Capture.pLayout;
    ptrdiff_t off = (const char *)p - (const char *)this;
    if (!Reaches(off)) out.bInsideObject = false;
    for (int i = 0; i < nCount; ++i) out.strings.push_back(off);
    return;
  }
  for (int i = 0; i < nCount; ++i) m_Strings.push_back(STRINGDATA(this, p));
}

void cRecord::ClearTables() {
  if (t_Capture.pOwner == this) {
    t_Capture.pLayout->fields.clear();
    t_Capture.pLayout->strings.clear();
    t_Capture.pLayout->bInsideObject = true;
    return;
  }
  m_Fields.clear();
  m_Strings.clear();
}

void cRecord::BuildOwnTables() {
  BuildFieldTable((int)g_DataVersion);
  // A class that registers nothing may not clear either: its lists exist, empty.
  if (!m_Fields.Built()) m_Fields.clear();
  if (!m_Strings.Built()) m_Strings.clear();
}

static inline void *At(cRecord *r, ptrdiff_t off) { return (char *)r + off; }
static inline const void *At(const cRecord *r, ptrdiff_t off) { return (const char *)r + off; }

void cRecord::Clear() {
  RECORDLAYOUT scratch;
  const RECORDLAYOUT &t = Layout((int)g_DataVersion, scratch);
  for (auto &fd : t.fields) std::memset(At(this, fd.nOffset), 0, fd.Bytes());
  for (ptrdiff_t off : t.strings) ((std::string *)At(this, off))->clear();
  DropOwnTables();
}

void cRecord::CopyData(const cRecord &src) {
  RECORDLAYOUT scratchDst, scratchSrc;
  const RECORDLAYOUT &d = Layout((int)g_DataVersion, scratchDst);
  const RECORDLAYOUT &s = src.Layout((int)g_DataVersion, scratchSrc);
  for (size_t i = 0; i < d.fields.size() && i < s.fields.size(); ++i)
    std::memmove(At(this, d.fields[i].nOffset), At(&src, s.fields[i].nOffset), d.fields[i].Bytes());
  for (size_t i = 0; i < d.strings.size() && i < s.strings.size(); ++i)
    *(std::string *)At(this, d.strings[i]) = *(const std::string *)At(&src, s.strings[i]);
  DropOwnTables();
}

// Bytes of the file into a member or a run of members; most are a few bytes long.
static inline void PutField(void *dst, const uint8_t *src, size_t n) {
  uint8_t *d = (uint8_t *)dst;
  switch (n) {
    case 1: std::memcpy(d, src, 1); break;
    case 2: std::memcpy(d, src, 2); break;
    case 3: std::memcpy(d, src, 2); std::memcpy(d + 2, src + 2, 1); break;
    case 4: std::memcpy(d, src, 4); break;
    case 5: std::memcpy(d, src, 4); std::memcpy(d + 4, src + 4, 1); break;
    case 6: std::memcpy(d, src, 4); std::memcpy(d + 4, src + 4, 2); break;
    case 8: std::memcpy(d, src, 8); break;
    default: std::memcpy(d, src, n); break;
  }
}

void cRecord::Load(cFile &f) {
  // The common case finds the shared layout without making room for a scratch one.
  if (const RECORDLAYOUT *pKnown = KnownLayout((int)g_FileVersion)) {
    LoadBody(f, *pKnown);
    return;
  }
  RECORDLAYOUT scratch;
  LoadBody(f, Layout((int)g_FileVersion, scratch));
}

void cRecord::LoadBody(cFile &f, const RECORDLAYOUT &t) {
  // A file from a newer program cannot be read: its fields are not ours.
  if (g_FileVersion > kDataVersion) f.SetDamaged();
  int32_t n = f.ReadInt32();
  if (!f.Damaged() && (n < 0 || n > (int32_t)t.fields.size())) f.SetDamaged();
  if (!f.Damaged() && n > 0) {
    size_t need = t.fieldBytesBefore[(size_t)n];
    if (need <= f.Remaining()) {
      const uint8_t *p = f.Data() + f.Position();
      if ((size_t)n == t.fields.size()) {
        for (const RECORDLAYOUT::RUN &run : t.runs) {
          PutField(At(this, run.nOffset), p, run.nBytes);
          p += run.nBytes;
        }
      } else {
        for (int32_t i = 0; i < n; ++i) {
          const RECORDLAYOUT::FIELD &fd = t.fields[(size_t)i];
          PutField(At(this, fd.nOffset), p, fd.Bytes());
          p += fd.Bytes();
        }
      }
      f.Skip(need);
    } else {
      // A short file: the fields it holds are read, then it is damaged.
      for (int32_t i = 0; i < n && !f.Damaged(); ++i) f.Read(At(this, t.fields[(size_t)i].nOffset), t.fields[(size_t)i].Bytes());
    }
  }
  LoadStrings(f, t);
  DropOwnTables();
}

void cRecord::LoadStrings(cFile &f) {
  RECORDLAYOUT scratch;
  LoadStrings(f, Layout((int)g_FileVersion, scratch));
}

void cRecord::LoadStrings(cFile &f, const RECORDLAYOUT &t) {
  int32_t m = f.Damaged() ? 0 : f.ReadInt32();
  if (!f.Damaged() && (m < 0 || m > (int32_t)t.strings.size())) f.SetDamaged();
  for (int32_t i = 0; i < m && !f.Damaged(); ++i) {
    std::string &str = *(std::string *)At(this, t.strings[(size_t)i]);
    int32_t len = f.ReadInt32();
    if (f.Damaged()) break;
    // An empty string is its length word alone; it may be the file's last word.
    if (len <= 0 || (len > 1 && (size_t)len > f.Remaining())) {
      f.SetDamaged();
      break;
    }
    if (len == 1) {
      str.clear();
      continue;
    }
    // The string is its bytes up to the first NUL, never past its stored length.
    const char *p = (const char *)f.Data() + f.Position();
    str.assign(p, strnlen(p, (size_t)len));
    f.Skip((size_t)len);
  }
  if (g_bStripCR) StripCR(t);
}

static void StripOne(std::string &s) {
  if (s.empty()) return;
  // Only the text before a NUL loses its carriage returns; most strings have none.
  size_t nul = s.find('\0');
  size_t end = nul == std::string::npos ? s.size() : nul;
  size_t cr = s.find('\r');
  if (cr == std::string::npos || cr >= end) return;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < end; ++i)
    if (s[i] != '\r') out.push_back(s[i]);
  if (nul != std::string::npos) out.append(s, nul, std::string::npos);
  s = out;
}

void cRecord::StripCR(const RECORDLAYOUT &t) {
  for (ptrdiff_t off : t.strings) StripOne(*(std::string *)At(this, off));
}

void cRecord::StripCR() {
  if (m_Strings.Built()) {
    for (auto &sd : m_Strings) StripOne(*sd.lpStr);
    return;
  }
  RECORDLAYOUT scratch;
  StripCR(Layout((int)g_DataVersion, scratch));
}

void cRecord::Save(cFile &f) {
  if (const RECORDLAYOUT *pKnown = KnownLayout((int)g_DataVersion)) {
    SaveBody(f, *pKnown);
    return;
  }
  RECORDLAYOUT scratch;
  SaveBody(f, Layout((int)g_DataVersion, scratch));
}

void cRecord::SaveBody(cFile &f, const RECORDLAYOUT &t) {
  f.WriteInt32((int32_t)t.fields.size());
  for (auto &fd : t.fields) f.Write(At(this, fd.nOffset), fd.Bytes());
  SaveStrings(f, t);
  DropOwnTables();
}

void cRecord::SaveStrings(cFile &f) {
  RECORDLAYOUT scratch;
  SaveStrings(f, Layout((int)g_DataVersion, scratch));
}

void cRecord::SaveStrings(cFile &f, const RECORDLAYOUT &t) {
  f.WriteInt32((int32_t)t.strings.size());
  for (ptrdiff_t off : t.strings) {
    std::string &s = *(std::string *)At(this, off);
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

int cRecord::SaveFile(const char *path, bool bOverNewer, int *pErrno) {
  cFile *f = OpenSaveFile(path, bOverNewer, pErrno);
  if (!f) return 0;
  Save(*f);
  return CloseFile(f, pErrno) ? 1 : 0;
}

// ---- opening and closing ----

// Whole files are read into memory; nothing a project holds comes near this.
static constexpr long kMaxRecordFileBytes = 1L << 30;

static bool ValidPath(const char *path) { return std::strlen(path) <= 259; }

// Reads the version word of a stream opened for reading.
static cFile *OpenStream(cFile *f) {
  uint32_t version = 0;
  if (!f->ReadValue(version)) version = 0;  // an empty file: damaged, version 0
  g_FileVersion = version;
  f->SetFileVersion(version);
  return f;
}

cFile *OpenLoadBytes(std::vector<uint8_t> bytes) { return OpenStream(new cFile(std::move(bytes))); }

cFile *OpenLoadFile(const char *path) {
  if (!path || !*path) path = "err";
  if (!ValidPath(path)) return nullptr;
  // A record file is a regular file: a device or a pipe is never read.
  FILE *fp = OpenRegularFile(path);
  if (!fp) return nullptr;
  // Read into room that is not cleared first: every byte kept is one the file gave.
  std::unique_ptr<uint8_t[]> bytes;
  size_t nGot = 0;
  if (std::fseek(fp, 0, SEEK_END) == 0) {
    long size = std::ftell(fp);
    if (size > 0 && size <= kMaxRecordFileBytes) {
      bytes.reset(new uint8_t[(size_t)size]);
      std::rewind(fp);
      nGot = std::fread(bytes.get(), 1, (size_t)size, fp);
    }
  }
  std::fclose(fp);
  return OpenStream(new cFile(std::move(bytes), nGot));
}

cFile *OpenSaveFile(const char *path, bool bOverNewer, int *pErrno) {
  if (pErrno) *pErrno = 0;
  if (!path || !*path) path = "err";
  if (!ValidPath(path)) return nullptr;
  uint32_t nNewer = 0;
  if (!bOverNewer && FileFromNewerVersion(path, &nNewer)) {
    Report("%s comes from a newer version of the program (file version %u); it is kept and not written over", path,
           nNewer);
    return nullptr;
  }
  // The temporary file is made now, so a folder that takes no file fails before
  // the caller writes into memory.
  std::string temp = BeginFileWrite(path, pErrno);
  if (temp.empty()) return nullptr;
  cFile *f = new cFile({}, true);
  f->m_strPath = path;
  f->m_strTemp = temp;
  f->WriteValue(g_DataVersion);
  return f;
}

bool CloseFile(cFile *f, int *pErrno) {
  if (pErrno) *pErrno = 0;
  if (!f) return false;
  bool ok = true;
  if (f->IsWriting())
    ok = CommitFileWrite(f->m_strTemp, f->m_strPath.c_str(), f->Bytes().data(), f->Bytes().size(), pErrno);
  delete f;
  return ok;
}
