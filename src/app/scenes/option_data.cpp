#include "app/scenes/option_data.h"

#include "core/report.h"
#include "core/user_file.h"

cOptionData g_OptionData;

cOptionData::cOptionData() {
  BuildFieldTable((int)kDataVersion);
  SetDefault();
}

void cOptionData::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nColorScheme);
  AddField(&m_bBgm);
  AddField(&m_nVolume);
  AddField(&m_nRankEntryMode);
  AddString(&m_strRankName);
}

void cOptionData::SetDefault() {
  Clear();
  m_bBgm = 1;
  m_nVolume = 7;
  m_strRankName = "aaa";
}

void cOptionData::Load(cFile &f) {
  // No field depends on the version: a file of any version holds the same four
  // fields and one string, and is read as one of ours.
  const uint32_t v = g_FileVersion;
  g_FileVersion = kDataVersion;
  cRecord::Load(f);
  g_FileVersion = v;
  if (!f.Damaged()) Normalize();
}

void cOptionData::Normalize() {
  const cOptionData def;
  if (m_nColorScheme < 0 || m_nColorScheme > 23) m_nColorScheme = def.m_nColorScheme;
  if (m_bBgm < 0 || m_bBgm > 1) m_bBgm = def.m_bBgm;
  if (m_nVolume < 0 || m_nVolume > 10) m_nVolume = def.m_nVolume;
  if (m_nRankEntryMode < 0 || m_nRankEntryMode > 3) m_nRankEntryMode = def.m_nRankEntryMode;
}

// Reads one options stream and gives it to the options when it is sound.
static bool ReadOptionStream(cOptionData &opt, cFile *f) {
  cOptionData tmp = opt;
  tmp.Load(*f);
  bool ok = !f->Damaged();
  CloseFile(f);
  if (ok) opt = tmp;
  return ok;
}

int ReadOptionBytes(cOptionData &opt, const std::vector<uint8_t> &bytes) {
  return ReadOptionStream(opt, OpenLoadBytes(bytes)) ? 1 : 0;
}

int LoadOptionFile(cOptionData &opt, const char *path) {
  return LoadUserRecord(opt, path, kMaxOptionFileBytes, "the options keep their values") == FILEREAD_OK ? 1 : 0;
}

bool SaveOptionFile(cOptionData &opt, const char *path) {
  // Every version holds the same options, so whatever wrote the file, it is replaced.
  if (opt.SaveFile(path, true)) return true;
  Report("%s could not be written; it keeps what it held", path);
  return false;
}
