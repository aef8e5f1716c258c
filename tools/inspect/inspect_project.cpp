// System.dat, the database tables and the common palette in the inspector.
// Their members print by position until their classes name them here.
#include "data/common_palette.h"
#include "data/database.h"
#include "data/system_data.h"
#include "inspect.h"

static bool SameName(const std::string &name, const char *want) {
  if (name.size() != std::strlen(want)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower((unsigned char)name[i]) != std::tolower((unsigned char)want[i])) return false;
  return true;
}

template <class Row>
static void AddTable(const char *fileName) {
  Inspectors().push_back({fileName, [fileName](const std::string &name) { return SameName(name, fileName); },
                          [](const char *path, cDump &d, std::string &message) {
                            cVector<Row> table;
                            if (!LoadDbFile(table, path)) {
                              message = std::string(path) + " のロードに失敗！";
                              return false;
                            }
                            d.Line("version", std::to_string(g_FileVersion));
                            d.List("", "rows", table, [&](const std::string &p, Row &row) {
                              d.Record(p, row, cDump::cNames());
                            });
                            return true;
                          }});
}

void AddProjectInspectors() {
  Inspectors().push_back({"System.dat", [](const std::string &name) { return SameName(name, "System.dat"); },
                          [](const char *path, cDump &d, std::string &message) {
                            if (!g_SystemData.LoadFile(path)) {
                              message = std::string(path) + " の読み込みに失敗…";
                              return false;
                            }
                            d.Line("version", std::to_string(g_FileVersion));
                            d.Record("", g_SystemData, cDump::cNames());
                            return true;
                          }});
  AddTable<cDbAnimeSet>("AnimeSet.dat");
  AddTable<cDbAnime>("Anime.dat");
  AddTable<cDbBmpCharaExc>("Bmp_CharaExc.dat");
  AddTable<cDbSwordType>("SwordType.dat");
  AddTable<cDbEffect>("Effect.dat");
  AddTable<cDbCharaEffect>("CharaEffect.dat");
  AddTable<cDbScrEffect>("ScrEffect.dat");
  AddTable<cDbPicture>("Picture.dat");
  AddTable<cDbSound>("Sound.dat");
  AddTable<cDbBgm>("Bgm.dat");
  Inspectors().push_back({"common palette",
                          [](const std::string &name) { return name.size() > 6 && SameName(name.substr(name.size() - 6), ".ccolx"); },
                          [](const char *path, cDump &d, std::string &message) {
                            if (!g_CommonPalette.LoadFile(path)) {
                              message = std::string(path) + " のロードに失敗！";
                              return false;
                            }
                            d.Line("version", std::to_string(g_FileVersion));
                            cCommonPalette &r = g_CommonPalette;
                            d.List("", "m_Blocks", r.m_Blocks, [&](const std::string &p, cEdBlock &b) { DescribeBlock(p, b, d); });
                            d.List("", "m_Charas", r.m_Charas, [&](const std::string &p, cEdChara &c) { DescribeChara(p, c, d); });
                            d.List("", "m_Items", r.m_Items, [&](const std::string &p, cEdItem &i) { DescribeItem(p, i, d); });
                            return true;
                          }});
}
