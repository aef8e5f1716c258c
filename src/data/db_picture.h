// Pictures for the show-picture command (Picture.dat) and pieces of music
// (Bgm.dat): a name and a file.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

class cDbPicture : public cRecord {
public:
  std::string m_strName;
  int32_t m_nReserved = 0;  // carried, never interpreted
  std::string m_strFile;    // the bitmap, or the MIDI or Ogg Vorbis file

  // Built for 782 and cleared (also the fill of the table reader).
  cDbPicture();
  cDbPicture(const cDbPicture &src);
  cDbPicture &operator=(const cDbPicture &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;
};

// The same record for music.
class cDbBgm : public cDbPicture {
public:
  cDbBgm() = default;
  cDbBgm(const cDbBgm &src) : cDbPicture(src) {}
  cDbBgm &operator=(const cDbBgm &src) {
    cDbPicture::operator=(src);
    return *this;
  }
};
