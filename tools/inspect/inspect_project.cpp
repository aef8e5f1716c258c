// System.dat, the database tables and the common palette in the inspector.
#include "data/common_palette.h"
#include "data/database.h"
#include "data/system_data.h"
#include "inspect.h"

// Registers inspectors for System.dat, the ten database tables and the common palette. An
// inspector is a label, a test on the file name and a function that loads the file, writes its
// version and then its contents, returning false before any output if the load fails. The tables
// share AddTable, which joins a row type to the describer for that row; System.dat and the palette
// have their own entries because they load into the globals g_SystemData and g_CommonPalette.
// AddProjectInspectors must run before Inspectors() holds these entries.
static bool SameName(const std::string &name, const char *want) {
  // Equal length is settled first, so the loop can index both strings with the same i and a name
  // that merely begins like want is refused.
  if (name.size() != std::strlen(want)) return false;
  // Case is ignored, so "SYSTEM.DAT" matches "System.dat". The casts matter because tolower is
  // undefined for negative values, which a plain char above 127 can give.
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower((unsigned char)name[i]) != std::tolower((unsigned char)want[i])) return false;
  return true;
}

#define F(m) Field(&r.m, #m)

// ---- the rows of the ten tables, each followed by its frame list ----

static void DescribeAnimeFrame(const std::string &prefix, cDbAnimeFrame &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nCell).F(m_nTime).F(m_bKeyFrame);
  d.Record(prefix, r, n);
}

// Serves both as the row describer of Anime.dat and as the describer of the actions inside an
// animation set.
static void DescribeAnime(const std::string &prefix, cDbAnime &r, cDump &d) {
  cDump::cNames n;
  n.F(m_sParam1).F(m_byParam).F(m_sParam2).F(m_strName);
  d.Record(prefix, r, n);
  d.List(prefix, "m_Frame", r.m_Frame, [&](const std::string &p, cDbAnimeFrame &f) { DescribeAnimeFrame(p, f, d); });
}

static void DescribeAnimeSet(const std::string &prefix, cDbAnimeSet &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nInvincibleCellOffset).F(m_nFullSizeCellOffset).F(m_nFlyCellOffset).F(m_strName);
  d.Record(prefix, r, n);
  // A set therefore prints three levels deep: the set, its m_Action entries and the m_Frame list
  // of those.
  d.List(prefix, "m_Action", r.m_Action, [&](const std::string &p, cDbAnime &a) { DescribeAnime(p, a, d); });
}

static void DescribeBmpCharaExc(const std::string &prefix, cDbBmpCharaExc &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nReserved).F(m_bBigCell).F(m_nCellScale).F(m_strName).F(m_strFile);
  d.Record(prefix, r, n);
}

static void DescribeSwordFrame(const std::string &prefix, cDbSwordFrame &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nX).F(m_nY).F(m_bFlipX).F(m_bFlipY).F(m_nPlace).F(m_nSrcX).F(m_nSrcY).F(m_nWidth).F(m_nHeight).F(m_nTime);
  d.Record(prefix, r, n);
}

static void DescribeSwordType(const std::string &prefix, cDbSwordType &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nReserved).F(m_strName).F(m_strBmpLeft).F(m_strBmpRight);
  d.Record(prefix, r, n);
  d.List(prefix, "m_Frame", r.m_Frame, [&](const std::string &p, cDbSwordFrame &f) { DescribeSwordFrame(p, f, d); });
}

static void DescribeEffectFrame(const std::string &prefix, cDbEffectFrame &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nCell).F(m_nTime);
  d.Record(prefix, r, n);
}

static void DescribeEffect(const std::string &prefix, cDbEffect &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nReserved).F(m_nWidth).F(m_nHeight).F(m_bScale).F(m_strName).F(m_strFile);
  d.Record(prefix, r, n);
  d.List(prefix, "m_Frame", r.m_Frame, [&](const std::string &p, cDbEffectFrame &f) { DescribeEffectFrame(p, f, d); });
}

// Also the screen effects: the same record under other kinds.
static void DescribeCharaEffect(const std::string &prefix, cDbCharaEffect &r, cDump &d) {
  cDump::cNames n;
  n.F(m_strName).F(m_nKind).Array(r.m_nParam, "m_nParam");
  d.Record(prefix, r, n);
}

// Also the music table: the same record holding a MIDI or Ogg Vorbis file.
static void DescribePicture(const std::string &prefix, cDbPicture &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nReserved).F(m_strName).F(m_strFile);
  d.Record(prefix, r, n);
}

static void DescribeSound(const std::string &prefix, cDbSound &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nReserved).F(m_strName).F(m_strFile);
  d.Record(prefix, r, n);
}

template <class Row, class Fn>
static void AddTable(const char *fileName, Fn describe) {
  // Both lambdas outlive this call inside Inspectors(), so they capture fileName and describe by
  // value. Only the pointer fileName is copied, not the text, so callers must pass a string that
  // lasts, such as a literal.
  Inspectors().push_back({fileName, [fileName](const std::string &name) { return SameName(name, fileName); },
                          [describe](const char *path, cDump &d) {
                            // The table is local to the call, so rows from one file cannot turn up
                            // in the output of the next.
                            cVector<Row> table;
                            if (!LoadDbFile(table, path)) return false;
                            // g_FileVersion is a global, so it is read right after this file's
                            // load, before another load could change it.
                            d.Line("version", std::to_string(g_FileVersion));
                            // The empty prefix puts the rows at the top level under "rows". Row
                            // has to bind to the describer's reference parameter, or the AddTable
                            // call does not compile.
                            d.List("", "rows", table, [&](const std::string &p, Row &row) { describe(p, row, d); });
                            return true;
                          }});
}

void AddProjectInspectors() {
  Inspectors().push_back({"System.dat", [](const std::string &name) { return SameName(name, "System.dat"); },
                          [](const char *path, cDump &d) {
                            // This loads into the shared g_SystemData and replaces what it held,
                            // unlike the tables with their local vector.
                            if (!g_SystemData.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            DescribeSystemData("", g_SystemData, d);
                            return true;
                          }});
  AddTable<cDbAnimeSet>("AnimeSet.dat", DescribeAnimeSet);
  AddTable<cDbAnime>("Anime.dat", DescribeAnime);
  AddTable<cDbBmpCharaExc>("Bmp_CharaExc.dat", DescribeBmpCharaExc);
  AddTable<cDbSwordType>("SwordType.dat", DescribeSwordType);
  AddTable<cDbEffect>("Effect.dat", DescribeEffect);
  AddTable<cDbCharaEffect>("CharaEffect.dat", DescribeCharaEffect);
  // The row type is given explicitly because it picks what LoadDbFile reads, while the describer
  // alone would not tell this table from CharaEffect.dat.
  AddTable<cDbScrEffect>("ScrEffect.dat", DescribeCharaEffect);
  AddTable<cDbPicture>("Picture.dat", DescribePicture);
  AddTable<cDbSound>("Sound.dat", DescribeSound);
  AddTable<cDbBgm>("Bgm.dat", DescribePicture);
  // The suffix has 6 characters, and the size test keeps size() - 6 from wrapping round on shorter
  // names. "a.ccolx" has 7, so substr(1) is compared; a bare ".ccolx" is not taken.
  Inspectors().push_back({"common palette (*.ccolx)",
                          [](const std::string &name) { return name.size() > 6 && SameName(name.substr(name.size() - 6), ".ccolx"); },
                          [](const char *path, cDump &d) {
                            if (!g_CommonPalette.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            cCommonPalette &r = g_CommonPalette;
                            // The palette's own body registers nothing today; a field it gains shows here.
                            d.Record("", r, cDump::cNames());
                            // Blocks, characters and items go through the shared describers that
                            // stage files use too, so a change there shows in both outputs.
                            d.List("", "m_Blocks", r.m_Blocks, [&](const std::string &p, cEdBlock &b) { DescribeBlock(p, b, d); });
                            d.List("", "m_Charas", r.m_Charas, [&](const std::string &p, cEdChara &c) { DescribeChara(p, c, d); });
                            d.List("", "m_Items", r.m_Items, [&](const std::string &p, cEdItem &i) { DescribeItem(p, i, d); });
                            return true;
                          }});
}
