// Byte builders and version guards for record-file tests, shared by every test
// executable: files written value by value as an older editor wrote them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/record.h"
#include "test_support.h"

// The data version and carriage-return stripping set for a test, and the file
// version it leaves, restored afterwards.
struct ScopedDataVersion {
  uint32_t data = g_DataVersion, file = g_FileVersion;
  int strip = g_bStripCR;
  explicit ScopedDataVersion(uint32_t nData = kDataVersion, int bStrip = 1) {
    g_DataVersion = nData;
    g_bStripCR = bStrip;
  }
  ~ScopedDataVersion() {
    g_DataVersion = data;
    g_FileVersion = file;
    g_bStripCR = strip;
  }
  ScopedDataVersion(const ScopedDataVersion &) = delete;
  ScopedDataVersion &operator=(const ScopedDataVersion &) = delete;
};

// Little-endian values appended one by one; given a version, a file image that
// starts with its version word.
class cBytes {
public:
  std::vector<uint8_t> b;
  cBytes() = default;
  explicit cBytes(uint32_t nVersion) { U32(nVersion); }
  template <class T>
  cBytes &Put(const T &v) {
    return Raw(&v, sizeof(T));
  }
  cBytes &I32(int32_t v) { return Put(v); }
  cBytes &U32(uint32_t v) { return Put(v); }
  cBytes &I16(int16_t v) { return Put(v); }
  cBytes &I8(int8_t v) { return Put(v); }
  cBytes &U8(uint8_t v) { return Put(v); }
  cBytes &F64(double v) { return Put(v); }
  cBytes &I32s(int n, int32_t v) {
    for (int i = 0; i < n; ++i) I32(v);
    return *this;
  }
  // A record string: length plus one, the bytes and a NUL (1 alone when empty).
  cBytes &Str(const std::string &s) {
    I32((int32_t)s.size() + 1);
    if (!s.empty()) Raw(s.c_str(), s.size() + 1);
    return *this;
  }
  cBytes &Append(const std::vector<uint8_t> &v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  cBytes &Raw(const std::vector<uint8_t> &v) { return Append(v); }
  cBytes &Raw(const void *p, size_t n) {
    // Grown, then copied into: g++ 12 sees a range insert into the empty
    // vector of the constructor as a write past its end.
    const size_t at = b.size();
    b.resize(at + n);
    if (n) std::memcpy(b.data() + at, p, n);
    return *this;
  }
  const std::vector<uint8_t> &Get() const { return b; }
};

// One row of a test's own copy of a record's layout: the member, the width of one
// element in the file, the elements, and the first version whose files hold it.
// Files are written from these rows, never from the record's own table, so a
// field the record moves, resizes or gates wrongly shows as a failed test.
template <class R>
struct LAYOUTROW {
  const char *pszName;
  int nWidth, nCount;
  uint32_t nFirst, nLast;
  size_t cbMember;                          // the member's size in the record
  const void *(*pfnMember)(const R &r);     // and its storage
  bool Present(uint32_t nVersion) const { return nVersion >= nFirst && nVersion <= nLast; }
};
#define LAYOUT_ROW(R, m, width, count, first)                                                       \
  LAYOUTROW<R> {                                                                                    \
    #m, width, count, first, 0xFFFFFFFFu, sizeof(R::m), [](const R &r) -> const void * { return &r.m; } \
  }
#define LAYOUT_DISCARDED(R, width, first, last) \
  LAYOUTROW<R> { "discarded", width, 1, first, last, (size_t)(width), nullptr }

// The rows present in a file of nVersion, and their bytes.
template <class R>
std::pair<int, int> LayoutShape(const std::vector<LAYOUTROW<R>> &rows, uint32_t nVersion) {
  int n = 0, bytes = 0;
  for (const LAYOUTROW<R> &row : rows)
    if (row.Present(nVersion)) ++n, bytes += row.nWidth * row.nCount;
  return {n, bytes};
}

// The field block of r as a file of nVersion holds it: the count of fields, then
// each present field's bytes, by the rows.
template <class R>
cBytes &WriteFieldBlock(cBytes &out, const std::vector<LAYOUTROW<R>> &rows, const R &r, uint32_t nVersion) {
  out.I32(LayoutShape(rows, nVersion).first);
  for (const LAYOUTROW<R> &row : rows) {
    EXPECT_EQ((size_t)(row.nWidth * row.nCount), row.cbMember) << row.pszName << " has another width";
    if (!row.Present(nVersion) || (size_t)(row.nWidth * row.nCount) != row.cbMember) continue;
    if (row.pfnMember)
      out.Raw(row.pfnMember(r), row.cbMember);
    else
      out.Append(std::vector<uint8_t>(row.cbMember, 0));
  }
  return out;
}

// Fills every member the rows name with a distinct byte pattern.
template <class R>
void FillByRows(const std::vector<LAYOUTROW<R>> &rows, R &r, uint8_t seed) {
  for (const LAYOUTROW<R> &row : rows) {
    if (!row.pfnMember) continue;
    uint8_t *p = (uint8_t *)const_cast<void *>(row.pfnMember(r));
    for (size_t i = 0; i < row.cbMember; ++i) p[i] = seed++;
  }
}

// A file of nVersion holding a record without strings, written by the rows.
template <class R>
std::vector<uint8_t> OldFile(const std::vector<LAYOUTROW<R>> &rows, const R &r, uint32_t nVersion) {
  cBytes b(nVersion);
  WriteFieldBlock(b, rows, r, nVersion).I32(0);
  return b.Get();
}

// Field count and bytes of a record's table at a version.
inline std::pair<int, int> FieldShape(cRecord &r, int nVersion) {
  r.BuildFieldTable(nVersion);
  int n = (int)r.m_Fields.size(), bytes = 0;
  for (auto &fd : r.m_Fields) bytes += fd.nCount * fd.cbSize;
  r.BuildFieldTable((int)kDataVersion);
  return {n, bytes};
}

// At every version given, the record's own table has the rows' shape and reads a
// field block written by the rows into the very members the rows name; at the
// working version it writes what the rows write. Only the framework's part of the
// record is read and written, so no migration or repair stands in between.
template <class R>
void ExpectTableMatchesRows(const std::vector<LAYOUTROW<R>> &rows, const std::vector<uint32_t> &versions) {
  for (uint32_t nVersion : versions) {
    SCOPED_TRACE(nVersion);
    R src, dst;
    EXPECT_EQ(FieldShape(src, (int)nVersion), LayoutShape(rows, nVersion));
    FillByRows(rows, src, (uint8_t)nVersion);
    cBytes file(nVersion);
    WriteFieldBlock(file, rows, src, nVersion).I32(0);
    cFile *f = OpenLoadBytes(file.Get());
    dst.cRecord::Load(*f);
    EXPECT_FALSE(f->Damaged());
    CloseFile(f);
    cBytes want, got;
    EXPECT_EQ(WriteFieldBlock(got, rows, dst, nVersion).Get(), WriteFieldBlock(want, rows, src, nVersion).Get());
  }
  R r;
  FillByRows(rows, r, 0x41);
  cFile out({}, true);
  r.cRecord::Save(out);
  cBytes want;
  WriteFieldBlock(want, rows, r, kDataVersion);
  ASSERT_GE(out.Bytes().size(), want.Get().size());
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + (ptrdiff_t)want.Get().size()), want.Get());
}

// A record body saved on its own (no version word).
inline std::vector<uint8_t> BodyBytes(cRecord &r) {
  cFile f({}, true);
  r.Save(f);
  return f.Bytes();
}

// Every shorter image of a saved record is refused, without a crash.
template <class T>
void ExpectEveryTruncationRefused(const std::vector<uint8_t> &bytes) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    T r;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
    EXPECT_FALSE(LoadBytes(r, cut)) << "cut at " << n << " of " << bytes.size();
  }
}
