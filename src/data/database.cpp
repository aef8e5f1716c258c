/*
 * Holds the ten database tables in one global record and moves them between memory and their
 * files. LoadAll reads the tables in index order and, once all are in, repairs the none rows and
 * points g_DbLink at the small lookup functions here, through which other definitions check their
 * numbers against g_Database. SaveAll writes the tables back, and WriteDefaultDatabaseFiles does
 * the same with a freshly built cDatabase. One index, 0 to 9, ties DbTablePath, g_DbTableFiles and
 * the calls in LoadAll and SaveAll together, so a change of order must be made in all of them.
 */
#include "data/database.h"

#include <filesystem>
#include <string>

#include "core/err_box.h"
#include "core/report.h"
#include "core/tables.h"
#include "data/project_links.h"
#include "core/text.h"
#include "platform/fs.h"

// The tables' project paths are rows 15, 17, ... 33 of the path table.
const char *DbTablePath(int nTable) { return g_PathTable[15 + 2 * nTable]; }

// SaveAll picks these names by position: path(3) ends in SwordType.dat and must go with
// m_SwordType.
const char *const g_DbTableFiles[kDbTableCount] = {
    "AnimeSet.dat", "Anime.dat",     "Bmp_CharaExc.dat", "SwordType.dat", "Effect.dat",
    "CharaEffect.dat", "ScrEffect.dat", "Picture.dat",   "Sound.dat",     "Bgm.dat",
};

cDatabase g_Database;
int (*g_pfnDbErrBox)(const char *text) = ErrBox;

cDatabase::cDatabase() { SetDefault(); }

void cDatabase::BuildFieldTable(int) { ClearTables(); }

// A table of count fresh rows, each as its class's constructor makes it.
template <class Row>
static void DefaultRows(cVector<Row> &table, int count) {
  // Without the clear, resize would keep the rows already there with their old values.
  table.clear();
  table.resize((size_t)count);
}

// The tables are not registered as fields, so each one is reset by hand. Fresh rows of both effect
// tables have kind 1, row 0 included; FixNoneEntries sets row 0 to kind 0 after a load.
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

// Returns 0 in every case, so that LoadAll can report and fail in one statement.
static int TableLoadFailed(const char *path) {
  std::string text;
  StrFormat(text, "%s のロードに失敗！", path);
  if (g_pfnDbErrBox)
    g_pfnDbErrBox(text.c_str());
  else
    ReportText(text.c_str());
  return 0;
}

// A failure leaves a mix: if table 4 fails, tables 0 to 3 already hold the file's rows, tables 4
// to 9 keep their old ones, and neither the none rows nor the links are touched.
int cDatabase::LoadAll() {
  if (!LoadDbFile(m_AnimeSet, DbTablePath(0))) return TableLoadFailed(DbTablePath(0));
  if (!LoadDbFile(m_Anime, DbTablePath(1))) return TableLoadFailed(DbTablePath(1));
  if (!LoadDbFile(m_BmpCharaExc, DbTablePath(2))) return TableLoadFailed(DbTablePath(2));
  if (!LoadDbFile(m_SwordType, DbTablePath(3))) return TableLoadFailed(DbTablePath(3));
  if (!LoadDbFile(m_Effect, DbTablePath(4))) return TableLoadFailed(DbTablePath(4));
  if (!LoadDbFile(m_CharaEffect, DbTablePath(5))) return TableLoadFailed(DbTablePath(5));
  if (!LoadDbFile(m_ScrEffect, DbTablePath(6))) return TableLoadFailed(DbTablePath(6));
  if (!LoadDbFile(m_Picture, DbTablePath(7))) return TableLoadFailed(DbTablePath(7));
  if (!LoadDbFile(m_Sound, DbTablePath(8))) return TableLoadFailed(DbTablePath(8));
  if (!LoadDbFile(m_Bgm, DbTablePath(9))) return TableLoadFailed(DbTablePath(9));
  FixNoneEntries();
  LinkDatabase();
  return 1;
}

// From a loaded database on, the definitions repair their database numbers
// against these tables.
static int LinkedTableCount(int nTable) {
  const cDatabase &db = g_Database;
  switch (nTable) {
    case DBTABLE_ANIMESET: return (int)db.m_AnimeSet.size();
    case DBTABLE_ANIME: return (int)db.m_Anime.size();
    case DBTABLE_CHARAEXC: return (int)db.m_BmpCharaExc.size();
    case DBTABLE_SWORDTYPE: return (int)db.m_SwordType.size();
    case DBTABLE_EFFECT: return (int)db.m_Effect.size();
    case DBTABLE_CHARAEFFECT: return (int)db.m_CharaEffect.size();
    case DBTABLE_SCREFFECT: return (int)db.m_ScrEffect.size();
    case DBTABLE_PICTURE: return (int)db.m_Picture.size();
    case DBTABLE_SOUND: return (int)db.m_Sound.size();
    case DBTABLE_BGM: return (int)db.m_Bgm.size();
  }
  // -1 marks an unknown table number, as 0 is a valid count for an empty table.
  return -1;
}

static int LinkedSwordFrameCount(int nEntry) {
  if (nEntry < 0 || nEntry >= (int)g_Database.m_SwordType.size()) return 0;
  return (int)g_Database.m_SwordType.At(nEntry).m_Frame.size();
}

// Does no range check of its own: nEntry must be a valid row and nFrame below
// LinkedSwordFrameCount(nEntry).
static int32_t LinkedSwordFrameTime(int nEntry, int nFrame) {
  return g_Database.m_SwordType.At(nEntry).m_Frame.At(nFrame).m_nTime;
}

// The links read g_Database, whichever cDatabase object ran LoadAll.
void LinkDatabase() {
  g_DbLink.pfnCount = LinkedTableCount;
  g_DbLink.pfnSwordFrameCount = LinkedSwordFrameCount;
  g_DbLink.pfnSwordFrameTime = LinkedSwordFrameTime;
}

void cDatabase::FixNoneEntries() {
  // Everything that names an effect takes row 0 for none, so an empty table
  // gets its none row instead of failing every later lookup.
  if (m_CharaEffect.empty()) m_CharaEffect.resize(1);
  if (m_ScrEffect.empty()) m_ScrEffect.resize(1);
  // Comes after the resizes because At(0) needs a row. A row just added needs it too, since its
  // constructor sets kind 1.
  m_CharaEffect.At(0).m_nKind = 0;
  m_ScrEffect.At(0).m_nKind = 0;
}

// Brings the copy to the table's row count with fill rows (built for 782,
// cleared, kind 1), then assigns every row.
template <class Row>
static void CopyForReverse(cVector<Row> &copy, const cVector<Row> &table) {
  const Row fill;
  // With 5 rows in the copy and 3 in the table, rows 3 and 4 go here and rows 0 to 2 are
  // overwritten below.
  if (copy.size() > table.size()) copy.erase(copy.begin() + (long)table.size(), copy.end());
  while (copy.size() < table.size()) copy.push_back(fill);
  for (int i = 0; i < (int)table.size(); ++i) copy.At(i) = table.At(i);
}

// The copies are snapshots: later edits to the effect tables reach them only through another call.
void cDatabase::CopyReverseTables() {
  CopyForReverse(m_CharaEffectRev, m_CharaEffect);
  CopyForReverse(m_ScrEffectRev, m_ScrEffect);
}

// Unlike LoadAll this goes on after a failure: each table is attempted, and a single 0 keeps ok at
// 0 through the &=. A null folder counts as an empty string.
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
  // SaveDbFile writes at the global version, so it is switched for the save and put back below,
  // whether or not the save worked. A return added in between would leave the wrong version set.
  g_DataVersion = kDataVersion;
  cDatabase db;
  int ok = db.SaveAll(projectDir);
  g_DataVersion = version;
  return ok == 1;
}
