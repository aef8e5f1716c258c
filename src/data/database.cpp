#include "data/database.h"

#include <filesystem>
#include <string>

#include "core/report.h"
#include "core/text.h"
#include "platform/fs.h"

const char *const g_DbTablePaths[kDbTableCount] = {
    "data\\database\\AnimeSet.dat",     "data\\database\\Anime.dat",       "data\\database\\Bmp_CharaExc.dat",
    "data\\database\\SwordType.dat",    "data\\database\\Effect.dat",      "data\\database\\CharaEffect.dat",
    "data\\database\\ScrEffect.dat",    "data\\database\\Picture.dat",     "data\\database\\Sound.dat",
    "data\\database\\Bgm.dat",
};

const char *const g_DbTableFiles[kDbTableCount] = {
    "AnimeSet.dat", "Anime.dat",     "Bmp_CharaExc.dat", "SwordType.dat", "Effect.dat",
    "CharaEffect.dat", "ScrEffect.dat", "Picture.dat",   "Sound.dat",     "Bgm.dat",
};

cDatabase g_Database;
int (*g_pfnDbErrBox)(const char *text) = nullptr;

cDatabase::cDatabase() { SetDefault(); }

void cDatabase::BuildFieldTable(int) { ClearTables(); }

// A table of count fresh rows, each as its class's constructor makes it.
template <class Row>
static void DefaultRows(cVector<Row> &table, int count) {
  table.clear();
  table.resize((size_t)count);
}

void cDatabase::SetDefault() {
  Clear();
  DefaultRows(m_AnimeSet, 1);
  DefaultRows(m_Anime, 2);
  m_Anime.At(0).m_strName = "なし";
  m_Anime.At(1).m_strName = "アクションA";
  DefaultRows(m_BmpCharaExc, 2);
  DefaultRows(m_SwordType, 1);
  DefaultRows(m_Effect, 2);
  DefaultRows(m_CharaEffect, 2);
  DefaultRows(m_ScrEffect, 2);
  DefaultRows(m_Picture, 2);
  DefaultRows(m_Sound, 2);
  DefaultRows(m_Bgm, 2);
  m_CharaEffectRev.clear();
  m_ScrEffectRev.clear();
}

static int TableLoadFailed(const char *path) {
  std::string text;
  StrFormat(text, "%s のロードに失敗！", path);
  if (g_pfnDbErrBox)
    g_pfnDbErrBox(text.c_str());
  else
    ReportText(text.c_str());
  return 0;
}

int cDatabase::LoadAll() {
  if (!LoadDbFile(m_AnimeSet, g_DbTablePaths[0])) return TableLoadFailed(g_DbTablePaths[0]);
  if (!LoadDbFile(m_Anime, g_DbTablePaths[1])) return TableLoadFailed(g_DbTablePaths[1]);
  if (!LoadDbFile(m_BmpCharaExc, g_DbTablePaths[2])) return TableLoadFailed(g_DbTablePaths[2]);
  if (!LoadDbFile(m_SwordType, g_DbTablePaths[3])) return TableLoadFailed(g_DbTablePaths[3]);
  if (!LoadDbFile(m_Effect, g_DbTablePaths[4])) return TableLoadFailed(g_DbTablePaths[4]);
  if (!LoadDbFile(m_CharaEffect, g_DbTablePaths[5])) return TableLoadFailed(g_DbTablePaths[5]);
  if (!LoadDbFile(m_ScrEffect, g_DbTablePaths[6])) return TableLoadFailed(g_DbTablePaths[6]);
  if (!LoadDbFile(m_Picture, g_DbTablePaths[7])) return TableLoadFailed(g_DbTablePaths[7]);
  if (!LoadDbFile(m_Sound, g_DbTablePaths[8])) return TableLoadFailed(g_DbTablePaths[8]);
  if (!LoadDbFile(m_Bgm, g_DbTablePaths[9])) return TableLoadFailed(g_DbTablePaths[9]);
  FixNoneEntries();
  return 1;
}

void cDatabase::FixNoneEntries() {
  // Everything that names an effect takes row 0 for none, so an empty table
  // gets its none row instead of failing every later lookup.
  if (m_CharaEffect.empty()) m_CharaEffect.resize(1);
  if (m_ScrEffect.empty()) m_ScrEffect.resize(1);
  m_CharaEffect.At(0).m_nKind = 0;
  m_ScrEffect.At(0).m_nKind = 0;
}

// Brings the copy to the table's row count with fill rows (built for 782,
// cleared, kind 1), then assigns every row.
template <class Row>
static void CopyForReverse(cVector<Row> &copy, const cVector<Row> &table) {
  const Row fill;
  if (copy.size() > table.size()) copy.erase(copy.begin() + (long)table.size(), copy.end());
  while (copy.size() < table.size()) copy.push_back(fill);
  for (int i = 0; i < (int)table.size(); ++i) copy.At(i) = table.At(i);
}

void cDatabase::CopyReverseTables() {
  CopyForReverse(m_CharaEffectRev, m_CharaEffect);
  CopyForReverse(m_ScrEffectRev, m_ScrEffect);
}

int cDatabase::SaveAll(const char *folder) {
  std::string dir = std::string(folder ? folder : "") + "\\database\\";
  auto path = [&](int i) { return dir + g_DbTableFiles[i]; };
  int ok = 1;
  ok &= SaveDbFile(m_AnimeSet, path(0).c_str());
  ok &= SaveDbFile(m_Anime, path(1).c_str());
  ok &= SaveDbFile(m_BmpCharaExc, path(2).c_str());
  ok &= SaveDbFile(m_SwordType, path(3).c_str());
  ok &= SaveDbFile(m_Effect, path(4).c_str());
  ok &= SaveDbFile(m_CharaEffect, path(5).c_str());
  ok &= SaveDbFile(m_ScrEffect, path(6).c_str());
  ok &= SaveDbFile(m_Picture, path(7).c_str());
  ok &= SaveDbFile(m_Sound, path(8).c_str());
  ok &= SaveDbFile(m_Bgm, path(9).c_str());
  return ok;
}

bool WriteDefaultDatabaseFiles(const char *projectDir) {
  if (!projectDir) return false;
  std::string folder = std::string(projectDir) + "\\database";
  std::string target = ResolvePath(folder.c_str());
  if (target.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (ec) return false;
  // The files are written at the working version whatever start-up has set.
  uint32_t version = g_DataVersion;
  g_DataVersion = kDataVersion;
  cDatabase db;
  int ok = db.SaveAll(projectDir);
  g_DataVersion = version;
  return ok == 1;
}
