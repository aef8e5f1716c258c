// The project's database: ten tables of rows, each in its own file under the
// project's database folder, held in one global record.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/record.h"
#include "data/db_anime.h"
#include "data/db_bmp_chara_exc.h"
#include "data/db_chara_effect.h"
#include "data/db_effect.h"
#include "data/db_picture.h"
#include "data/db_sound.h"
#include "data/db_sword_type.h"

// The ten table files in load order, as program paths under data\ and as bare
// file names (a project folder holds them in its database\ folder).
constexpr int kDbTableCount = 10;
const char *DbTablePath(int nTable);
// Points the definitions' database checks at g_Database (LoadAll does it).
void LinkDatabase();  // the table's data\database\ path
extern const char *const g_DbTableFiles[kDbTableCount];

class cDatabase : public cRecord {
public:
  cVector<cDbAnimeSet> m_AnimeSet;
  cVector<cDbAnime> m_Anime;
  cVector<cDbBmpCharaExc> m_BmpCharaExc;
  cVector<cDbSwordType> m_SwordType;
  cVector<cDbEffect> m_Effect;
  cVector<cDbCharaEffect> m_CharaEffect;
  cVector<cDbScrEffect> m_ScrEffect;
  cVector<cDbPicture> m_Picture;
  cVector<cDbSound> m_Sound;
  cVector<cDbBgm> m_Bgm;
  // Copies of the two effect tables that the reverse runs are computed from.
  cVector<cDbCharaEffect> m_CharaEffectRev;
  cVector<cDbScrEffect> m_ScrEffectRev;

  cDatabase();
  ~cDatabase() override = default;
  // The database registers nothing of its own.
  void BuildFieldTable(int nVersion) override;

  void SetDefault();
  // Loads the ten tables from data\database\; 1 when all loaded, 0 after the
  // first file that cannot be opened or is damaged (its message shown).
  int LoadAll();
  // Row 0 of both effect tables means no effect, whatever the file says.
  void FixNoneEntries();
  // Fills m_CharaEffectRev and m_ScrEffectRev with copies of the two tables.
  void CopyReverseTables();
  // Writes the ten tables into <folder>\database\ at the working version;
  // 1 when every file was written.
  int SaveAll(const char *folder);
};

extern cDatabase g_Database;

// The error box of a failed table load; the shell sets it (null: the text
// goes to the report log only).
extern int (*g_pfnDbErrBox)(const char *text);

// Writes the ten default table files (a new project's database) into
// <projectDir>\database\, creating the folder. For the demo-game generator.
bool WriteDefaultDatabaseFiles(const char *projectDir);

// ---- table files: a version word, an unsigned row count, the rows ----

// Brings the table to the file's row count (new rows are the table's fill row,
// surplus rows dropped, rows present stay) and loads every row over it.
// False when the stream is damaged or the count cannot be in the file.
template <class Row>
bool LoadRecordList(cVector<Row> &table, cFile &f) {
  uint32_t n = 0;
  if (f.Damaged() || !f.ReadValue(n) || !f.CheckCount((int64_t)n, Row::kMinBytes)) return false;
  const Row fill;
  if (table.size() > n) table.erase(table.begin() + n, table.end());
  while (table.size() < n) table.push_back(fill);
  for (uint32_t i = 0; i < n; ++i) {
    table.At((int)i).Load(f);
    if (f.Damaged()) return false;
  }
  return true;
}

// 1 when the file was read whole; 0 when it cannot be opened or is damaged,
// and then the table keeps the rows it had.
template <class Row>
int LoadDbFile(cVector<Row> &table, const char *path) {
  cFile *f = OpenLoadFile(path);
  if (!f) return 0;
  cVector<Row> rows = table;
  bool ok = LoadRecordList(rows, *f);
  if (ok && g_bStripCR)
    for (auto &row : rows) row.StripCR();
  CloseFile(f);
  if (!ok) return 0;
  table.swap(rows);
  return 1;
}

template <class Row>
void SaveRecordRows(cVector<Row> &table, cFile &f) {
  f.WriteValue((uint32_t)table.size());
  for (auto &row : table) row.Save(f);
}

// Writes a table file at g_DataVersion; 1 when it was written.
template <class Row>
int SaveDbFile(cVector<Row> &table, const char *path) {
  cFile *f = OpenSaveFile(path);
  if (!f) return 0;
  SaveRecordRows(table, *f);
  return CloseFile(f) ? 1 : 0;
}
