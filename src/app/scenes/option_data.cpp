#include "app/scenes/option_data.h"

#include "app/scenes/unwritten_file.h"
#include "core/err_box.h"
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
  if (LoadUserRecord(opt, path, kMaxOptionFileBytes, "the options keep their values") != FILEREAD_OK) return 0;
  uint32_t v = 0;
  if (FileFromNewerVersion(path, &v))
    Report("%s comes from a newer version of the program (file version %u, ours %u); its options were read, and "
           "the file is kept as it is: options changed on the options screen are used until the program ends",
           path, v, kDataVersion);
  return 1;
}

bool SaveOptionFile(cOptionData &opt, const char *path, bool bChanged) {
  // A newer program's file is the player's and is never written over: with
  // nothing changed there is nothing to keep, a change is used for this run.
  uint32_t v = 0;
  if (FileFromNewerVersion(path, &v)) {
    if (!bChanged) return true;
    ErrBoxF("%s", KeptFileText(path).c_str());
    Report("%s comes from a newer version of the program (file version %u); it is kept, and the options changed "
           "are used until the program ends",
           path, v);
    return false;
  }
  const bool bFileThere = UserFileThere(path);
  int nErrno = 0;
  if (opt.SaveFile(path, false, &nErrno)) return true;
  ReportUnwrittenFile(path, nErrno, "it keeps what it held");
  // Said on screen too: the options changed would be gone at the next start.
  TellUnwrittenFile("オプションの保存に失敗しました。", path, nErrno, bFileThere);
  return false;
}

bool cOptionData::SameAs(const cOptionData &o) const {
  return m_nColorScheme == o.m_nColorScheme && m_bBgm == o.m_bBgm && m_nVolume == o.m_nVolume &&
         m_nRankEntryMode == o.m_nRankEntryMode && m_strRankName == o.m_strRankName;
}
