// Small builders for the sound tests: WAV and MIDI files made in code, a
// scratch folder under the working folder, and the report log's text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/report.h"

namespace sfx {

typedef std::vector<uint8_t> Bytes;

inline void Put16(Bytes &b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
inline void Put32(Bytes &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutId(Bytes &b, const char *id) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)id[i]);
}

inline void Chunk(Bytes &b, const char *id, const Bytes &data, uint32_t claimedSize = 0xFFFFFFFF) {
  PutId(b, id);
  Put32(b, claimedSize == 0xFFFFFFFF ? (uint32_t)data.size() : claimedSize);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}

struct WavSpec {
  int fmtSize = 16;
  int tag = 1;
  int channels = 1;
  int bits = 16;
  int rate = 22050;
  int blockAlign = -1; // -1: the right one
  bool bOddChunkBefore = false;
  bool bNoData = false;
  int cutData = 0; // bytes of the data chunk missing from the file's end
  Bytes samples;   // the data chunk
};

inline Bytes Wav(const WavSpec &s) {
  Bytes fmt;
  int align = s.blockAlign >= 0 ? s.blockAlign : s.channels * s.bits / 8;
  Put16(fmt, s.tag);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  Put32(fmt, s.rate * align);
  Put16(fmt, align);
  Put16(fmt, s.bits);
  while ((int)fmt.size() < s.fmtSize) fmt.push_back(0);
  fmt.resize(s.fmtSize);
  Bytes body;
  PutId(body, "WAVE");
  Chunk(body, "fmt ", fmt);
  if (s.bOddChunkBefore) Chunk(body, "LIST", Bytes{'I', 'N', 'F', 'O', 'x'});
  if (!s.bNoData) Chunk(body, "data", s.samples);
  Bytes file;
  Chunk(file, "RIFF", body);
  if (s.cutData > 0) file.resize(file.size() - (size_t)s.cutData - (s.samples.size() & 1));
  return file;
}

// n frames of one 16-bit value per channel.
inline Bytes Pcm16(int frames, int channels, int16_t l, int16_t r = 0) {
  Bytes b;
  for (int i = 0; i < frames; ++i) {
    Put16(b, (uint16_t)l);
    if (channels == 2) Put16(b, (uint16_t)r);
  }
  return b;
}

inline Bytes Pcm8(int frames, int channels, uint8_t l, uint8_t r = 128) {
  Bytes b;
  for (int i = 0; i < frames; ++i) {
    b.push_back(l);
    if (channels == 2) b.push_back(r);
  }
  return b;
}

// --- MIDI -------------------------------------------------------------------

inline void VarLen(Bytes &b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while (v >>= 7) tmp[n++] = (uint8_t)(0x80 | (v & 0x7F));
  while (n--) b.push_back(tmp[n]);
}

// Events of one track: delta, then raw bytes (running status allowed).
struct Track {
  Bytes bytes;
  Track &Ev(uint32_t delta, std::initializer_list<uint8_t> raw) {
    VarLen(bytes, delta);
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
  Track &Tempo(uint32_t delta, uint32_t usPerQuarter) {
    return Ev(delta, {0xFF, 0x51, 0x03, (uint8_t)(usPerQuarter >> 16), (uint8_t)(usPerQuarter >> 8), (uint8_t)usPerQuarter});
  }
  Track &End(uint32_t delta = 0) { return Ev(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes Smf(int format, int division, const std::vector<Track> &tracks, int headerLength = 6) {
  Bytes b;
  PutId(b, "MThd");
  auto be32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back((uint8_t)(v >> (8 * i)));
  };
  auto be16 = [&](uint32_t v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
  };
  be32((uint32_t)headerLength);
  be16((uint32_t)format);
  be16((uint32_t)tracks.size());
  be16((uint32_t)division);
  for (int i = 6; i < headerLength; ++i) b.push_back(0);
  for (const Track &t : tracks) {
    PutId(b, "MTrk");
    be32((uint32_t)t.bytes.size());
    b.insert(b.end(), t.bytes.begin(), t.bytes.end());
  }
  return b;
}

// --- Files ------------------------------------------------------------------

// "Suite_Test" of the running test, for its own scratch folder.
inline std::string TestName() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(t->test_suite_name()) + "_" + t->name();
}

// A scratch folder under the working folder, named for the test; returned in
// the program's path form ("qv_sound_test\\name\\").
inline std::string ScratchDir(const std::string &name) {
  std::filesystem::path p = std::filesystem::path("qv_sound_test") / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return "qv_sound_test\\" + name + "\\";
}

inline std::string LinuxPath(const std::string &programPath) {
  std::string s = programPath;
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

inline void WriteFile(const std::string &programPath, const Bytes &bytes) {
  std::ofstream f(LinuxPath(programPath), std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

// Starts a fresh report log in the scratch folder.
inline std::string StartReport(const std::string &dir) {
  std::string path = dir + "Report_Game.txt";
  ReportInit(path.c_str());
  return path;
}

// The report log's text with CR LF turned back into LF.
inline std::string ReadReport(const std::string &path) {
  std::ifstream f(LinuxPath(path), std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}

} // namespace sfx
