// The record framework: every project and user file is a version word and
// record bodies, each a counted block of raw fields and a counted block of strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/containers.h"

class cRecord;

// The newest file version this program writes and reads.
constexpr uint32_t kDataVersion = 782;

extern uint32_t g_FileVersion;  // version word of the file being read
extern uint32_t g_DataVersion;  // the working version, written into every saved file
extern int g_bStripCR;          // loaded strings lose their carriage returns

// The byte stream of one record file. Reading knows how much of the file is
// left, so no count or length from the file is trusted beyond it; a stream
// that met a short or impossible value is damaged and reads nothing more.
class cFile {
public:
  // A stream to read from memory (the whole file) or, with no bytes, to write.
  explicit cFile(std::vector<uint8_t> bytes, bool bWriting = false);
  // A stream to read the nSize bytes of a file read whole into p.
  cFile(std::unique_ptr<uint8_t[]> p, size_t nSize);

  bool IsWriting() const { return m_bWriting; }
  bool Damaged() const { return m_bDamaged; }
  void SetDamaged() { m_bDamaged = true; }

  // Reading: false (and the stream damaged) when fewer bytes remain.
  size_t Remaining() const { return m_bDamaged ? 0 : m_nSize - m_nPos; }
  size_t Position() const { return m_nPos; }
  // The bytes being read, and how many there are.
  const uint8_t *Data() const { return m_pData; }
  size_t Size() const { return m_nSize; }
  bool Read(void *p, size_t n) {
    if (m_bDamaged || n > m_nSize - m_nPos) {
      m_bDamaged = true;
      return false;
    }
    if (n) std::memcpy(p, m_pData + m_nPos, n);
    m_nPos += n;
    return true;
  }
  template <class T>
  bool ReadValue(T &v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (m_bDamaged || sizeof(T) > m_nSize - m_nPos) {
      m_bDamaged = true;
      return false;
    }
    std::memcpy(&v, m_pData + m_nPos, sizeof(T));
    m_nPos += sizeof(T);
    return true;
  }
  // A 32-bit value, 0 when the stream is damaged or ends.
  int32_t ReadInt32() {
    int32_t v = 0;
    if (!ReadValue(v)) return 0;
    return v;
  }
  // True when count elements of at least minBytes each can still be in the
  // file; otherwise the stream becomes damaged. Negative counts are damage.
  bool CheckCount(int64_t count, size_t minBytes) {
    uint64_t need = 0;  // counts are read one per list and element: no division
    if (m_bDamaged || count < 0 || __builtin_mul_overflow((uint64_t)count, (uint64_t)minBytes, &need) ||
        need > Remaining()) {
      m_bDamaged = true;
      return false;
    }
    return true;
  }
  // Skips n bytes (false and damaged when they are not there).
  bool Skip(size_t n) {
    if (m_bDamaged || n > m_nSize - m_nPos) {
      m_bDamaged = true;
      return false;
    }
    m_nPos += n;
    return true;
  }

  // Writing.
  void Write(const void *p, size_t n);
  template <class T>
  void WriteValue(const T &v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Write(&v, sizeof(T));
  }
  void WriteInt32(int32_t v) { WriteValue(v); }

  // All bytes of the stream: those written, or those read. A stream read from
  // a file holds them apart (read without first clearing room for them) and
  // copies them here when asked; Data and Size do not copy.
  const std::vector<uint8_t> &Bytes() const;

  // The version word the stream was opened with (0 for one being written).
  uint32_t FileVersion() const { return m_nFileVersion; }
  void SetFileVersion(uint32_t v) { m_nFileVersion = v; }

  std::string m_strPath;  // where a save stream goes on CloseFile
  std::string m_strTemp;  // the temporary file it is written to first

private:
  mutable std::vector<uint8_t> m_Bytes;
  std::unique_ptr<uint8_t[]> m_pFile;
  const uint8_t *m_pData = nullptr;  // the bytes being read: the file's, or m_Bytes'
  size_t m_nSize = 0;
  size_t m_nPos = 0;
  bool m_bWriting;
  bool m_bDamaged = false;
  uint32_t m_nFileVersion = 0;
};

struct FIELDDATA {
  cRecord *lpOwner = nullptr;
  void *lpData = nullptr;
  int32_t nCount = 0;
  int8_t cbSize = 0;

  FIELDDATA() = default;
  FIELDDATA(cRecord *owner, void *data, int32_t count, int8_t size)
      : lpOwner(owner), lpData(data), nCount(count), cbSize(size) {}
  FIELDDATA(const FIELDDATA &) = default;
  // Keeps this entry's owner and addresses the same member inside it.
  FIELDDATA &operator=(const FIELDDATA &src);
};

struct STRINGDATA {
  cRecord *lpOwner = nullptr;
  std::string *lpStr = nullptr;

  STRINGDATA() = default;
  STRINGDATA(cRecord *owner, std::string *str) : lpOwner(owner), lpStr(str) {}
  STRINGDATA(const STRINGDATA &) = default;
  STRINGDATA &operator=(const STRINGDATA &src);
};

// The layout a record class registers for one version, as byte offsets from
// the start of the object. Loading, saving, clearing and copying go through
// one such table per class and version, shared by every instance.
struct RECORDLAYOUT {
  struct FIELD {
    ptrdiff_t nOffset;
    int32_t nCount;
    int8_t cbSize;
    size_t Bytes() const { return (size_t)nCount * (size_t)cbSize; }
  };
  std::vector<FIELD> fields;
  std::vector<ptrdiff_t> strings;
  std::vector<size_t> fieldBytesBefore;  // bytes of the first i fields, fields.size() + 1 entries
  // The whole field block as copies of runs of fields that lie next to each
  // other in the object as they do in the file.
  struct RUN {
    ptrdiff_t nOffset;
    size_t nBytes;
  };
  std::vector<RUN> runs;
  bool bInsideObject = true;  // every entry lies at or after the object's start, within a sane reach

  bool SameAs(const RECORDLAYOUT &o) const;
};

// A record's own table entries (m_Fields, m_Strings): filled when the class's
// BuildFieldTable is called on the record, or, when they are read without
// that, built for the working version at first use. Records that are only
// loaded, saved and copied never hold one.
template <class T>
class cRecordTable {
public:
  using iterator = typename cVector<T>::iterator;
  using const_iterator = typename cVector<T>::const_iterator;

  cRecordTable() = default;
  cRecordTable(const cRecordTable &) = delete;
  cRecordTable &operator=(const cRecordTable &) = delete;
  ~cRecordTable() { delete m_pList; }

  size_t size() const { return List().size(); }
  bool empty() const { return List().empty(); }
  T &At(int index) { return List().At(index); }
  const T &At(int index) const { return List().At(index); }
  T &operator[](size_t index) { return List()[index]; }
  const T &operator[](size_t index) const { return List()[index]; }
  iterator begin() { return List().begin(); }
  iterator end() { return List().end(); }
  const_iterator begin() const { return List().begin(); }
  const_iterator end() const { return List().end(); }
  T &front() { return List().front(); }
  T &back() { return List().back(); }

  void clear() { Own().clear(); }
  void push_back(const T &v) { Own().push_back(v); }

  // True when the entries exist (built or being built).
  bool Built() const { return m_pList != nullptr; }
  // Drops the entries; the next read builds them for the working version.
  void Drop() {
    delete m_pList;
    m_pList = nullptr;
  }

private:
  cVector<T> &Own() {
    if (!m_pList) m_pList = new cVector<T>();
    return *m_pList;
  }
  cVector<T> &List() const;
  // The record this table is a member of.
  cRecord *Owner() const;

  mutable cVector<T> *m_pList = nullptr;
};

class cRecord {
public:
  cRecord() = default;
  // Copies carry no table entries: the copy's are its own, built when read.
  cRecord(const cRecord &) {}
  virtual ~cRecord() = default;

  virtual void RegisterFieldsConst(int nVersion) const { (void)nVersion; }
  // Registers the class's fields and strings for a file version, in file
  // order, with AddField and AddString after ClearTables. It must register
  // members of the record itself and depend on nothing but the version: the
  // framework runs it once per class and version and shares the result.
  virtual void BuildFieldTable(int nVersion) { (void)nVersion; }
  // One record body; derived classes read or write their extensions after it.
  // A damaged stream is left damaged for the caller to see.
  virtual void Load(cFile &f);
  virtual void Save(cFile &f);

  // The members are the derived classes' to copy; this record's own entries,
  // if it has any, go (they are built again when read).
  cRecord &operator=(const cRecord &src) {
    if (this != &src) DropOwnTables();
    return *this;
  }

  // A field of nCount elements of 1, 2, 4 or 8 bytes; bPresent false leaves it
  // out, so a version gate sits on the row that registers the member.
  template <class T>
  void AddField(T *p, int nCount = 1, bool bPresent = true) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if (bPresent) AddFieldEntry((void *)p, nCount, (int8_t)sizeof(T));
  }
  void AddString(std::string *p, int nCount = 1, bool bPresent = true);
  void ClearTables();

  // Zeroes every registered field and empties every registered string.
  void Clear();
  // Copies the registered fields and strings of a record of the same class.
  void CopyData(const cRecord &src);
  // Removes every carriage return from the strings of the current table.
  void StripCR();

  // 1 when the file was read whole and is not damaged, else 0.
  int LoadFile(const char *path);
  // 1 when the file was written (whole, or not at all), else 0; a file of a
  // newer program is not written over unless bOverNewer is set. *pErrno (when
  // given) is the system's reason for a failed write, 0 for another failure.
  int SaveFile(const char *path, bool bOverNewer = false, int *pErrno = nullptr);

  // The shared layout of this record's class for a version. A class whose
  // registrations turn out not to be the same members of every instance is
  // built afresh for each record, into scratch, which is what is returned then.
  const RECORDLAYOUT &Layout(int nVersion, RECORDLAYOUT &scratch) const;

  cRecordTable<FIELDDATA> m_Fields;
  cRecordTable<STRINGDATA> m_Strings;

protected:
  void LoadStrings(cFile &f);
  void SaveStrings(cFile &f);

private:
  template <class T>
  friend class cRecordTable;
  void AddFieldEntry(void *p, int32_t nCount, int8_t cbSize);
  // Runs BuildFieldTable(nVersion) on this record into out, as offsets.
  void CaptureLayout(int nVersion, RECORDLAYOUT &out) const;
  // Builds both entry lists for the working version (a read of one that was never built).
  void BuildOwnTables();
  // The shared layout when this thread has already found it proven, else null.
  const RECORDLAYOUT *KnownLayout(int nVersion) const;
  void LoadBody(cFile &f, const RECORDLAYOUT &layout);
  void SaveBody(cFile &f, const RECORDLAYOUT &layout);
  void LoadStrings(cFile &f, const RECORDLAYOUT &layout);
  void SaveStrings(cFile &f, const RECORDLAYOUT &layout);
  void StripCR(const RECORDLAYOUT &layout);
  void DropOwnTables() {
    if (m_Fields.Built()) m_Fields.Drop();
    if (m_Strings.Built()) m_Strings.Drop();
  }
};

template <>
cRecord *cRecordTable<FIELDDATA>::Owner() const;
template <>
cRecord *cRecordTable<STRINGDATA>::Owner() const;

template <class T>
cVector<T> &cRecordTable<T>::List() const {
  if (!m_pList) Owner()->BuildOwnTables();
  if (!m_pList) m_pList = new cVector<T>();
  return *m_pList;
}

// Opens a record file for reading and reads its version word into g_FileVersion.
cFile *OpenLoadFile(const char *path);
// Opens a record file for writing and writes g_DataVersion as its version word.
// Null when the file cannot be created there, or when a file of a newer program
// stands at the path (it is kept, with a report line) unless bOverNewer says the
// file may be replaced whatever wrote it. *pErrno (when given) is the system's
// reason when the temporary file could not be made, else 0.
cFile *OpenSaveFile(const char *path, bool bOverNewer = false, int *pErrno = nullptr);
// Closes a stream; a save stream is written to a temporary file, flushed to disk
// and renamed over the old one. False when that failed (the old file stays),
// with the system's reason in *pErrno when given (0 for another failure).
bool CloseFile(cFile *f, int *pErrno = nullptr);
// A stream over bytes already in memory, read like a file (version word first).
cFile *OpenLoadBytes(std::vector<uint8_t> bytes);

// The smallest body a record can have: a field count and a string count.
constexpr size_t kMinRecordBytes = 8;

// A counted list of sub-records: reading empties the list and fills it with
// fresh elements, each loaded in turn; a count the file cannot hold is damage.
template <class V>
bool LoadRecordList(cFile &f, V &list, size_t minElemBytes = kMinRecordBytes) {
  int32_t n = f.ReadInt32();
  list.clear();
  if (f.Damaged() || !f.CheckCount(n, minElemBytes)) return false;
  list.resize((size_t)n);
  for (int32_t i = 0; i < n; ++i) {
    list.At(i).Load(f);
    if (f.Damaged()) return false;
  }
  return true;
}

template <class V>
void SaveRecordList(cFile &f, V &list) {
  f.WriteInt32((int32_t)list.size());
  for (int i = 0; i < (int)list.size(); ++i) list.At(i).Save(f);
}

// Longest string a record file takes: 5119 characters and the NUL.
constexpr size_t kMaxSavedString = 5119;
