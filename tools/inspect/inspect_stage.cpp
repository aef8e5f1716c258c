// Stage files and the world map in the inspector.
#include "data/stage_loader.h"
#include "data/world_map.h"
#include "inspect.h"

// Describes stage files and the world map, and registers the inspectors that load them.
// DescribeStage writes the stage's fields, its areas, then the palette, placed, background and
// value lists; it takes a prefix because replays use it for the stage they carry. DescribeWorldMap
// goes from the map to its points and on to the stages at a point. Both inspectors load into
// globals, g_StageData and g_WorldMap, and describe them only after the load has succeeded. As F
// expands to r, nested lambdas with another object name spell out Field.
#define F(m) Field(&r.m, #m)

static void DescribeArea(const std::string &prefix, cEdArea &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bLeft).F(m_bRight).F(m_bTop).F(m_bBottom).F(m_nLeft).F(m_nRight).F(m_nTop).F(m_nBottom);
  d.Record(prefix, r, n);
}

static void DescribeBack(const std::string &prefix, cEdBack &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bShow).F(m_bFill).F(m_nFillColor).F(m_nLayer).F(m_dRateX).F(m_dRateY).F(m_bAutoX).F(m_bAutoY);
  n.F(m_dPosX).F(m_dPosY).F(m_strFile);
  d.Record(prefix, r, n);
}

static void DescribeValInfo(const std::string &prefix, cValInfo &r, cDump &d) {
  cDump::cNames n;
  n.F(m_strName);
  d.Record(prefix, r, n);
}

// The prefix is empty for a stage file and "stage." for the stage inside a replay, so names built
// in here must start with it.
void DescribeStage(const std::string &prefix, cStageData &r, cDump &d) {
  cDump::cNames n;
  n.F(m_strName).F(m_nWidth).F(m_nAux1).F(m_nAux2).F(m_nHeight);
  n.F(m_bRangeStartX).F(m_bRangeEndX).F(m_bRangeStartY).F(m_bRangeEndY);
  n.F(m_nRangeStartX).F(m_nRangeEndX).F(m_nRangeStartY).F(m_nRangeEndY);
  n.F(m_nFps).F(m_bTimeLimit).F(m_nTimeLimit).F(m_nTimeWarn);
  n.F(m_bAutoScrollX).F(m_bAutoScrollY).F(m_nAutoScrollSpeedX).F(m_nAutoScrollSpeedY);
  n.F(m_dGravity).F(m_nSpeedLevel).F(m_nHitCheckRate).F(m_nBgm).F(m_nBgmArg).F(m_bContinueBgm);
  n.F(m_bZLayers).F(m_bCarryIn).F(m_bCarryOut).F(m_bStatusWindow).F(m_bNoResult);
  n.F(m_bFirstSign).F(m_bSecondSign).F(m_bClearSign).F(m_bGameOverSign);
  n.Array(r.m_anHitParam, "m_anHitParam");
  n.F(m_nLimitX).F(m_nLimitY).F(m_nFrameFactor).F(m_dFrameFactor).F(m_dFrameFactorSq).F(m_dMaxSpeed);
  n.F(m_dGravityStep).F(m_dMaxStep).F(m_nAirborneLimit).F(m_bPreferOnScreen);
  n.F(m_nHeroSameHitWait).F(m_nHeroDamageWait).F(m_nCharaSameHitWait).F(m_nCharaDamageWait);
  d.Record(prefix, r, n);
  d.IntList(prefix, "m_RankGenres", r.m_RankGenres);
  // The areas are walked by index up to kStageAreaCount instead of going through List, so the
  // prefix is built by hand: area 0 gives "m_Areas[0]." and its fields follow the dot.
  for (int i = 0; i < kStageAreaCount; ++i)
    DescribeArea(prefix + "m_Areas[" + std::to_string(i) + "].", r.m_Areas[i], d);
  // These three lambdas are shared by the palette and the placed lists, whose elements have the
  // same types. They hold d by reference and are used only within this function.
  auto block = [&](const std::string &p, cEdBlock &b) { DescribeBlock(p, b, d); };
  auto chara = [&](const std::string &p, cEdChara &c) { DescribeChara(p, c, d); };
  auto item = [&](const std::string &p, cEdItem &it) { DescribeItem(p, it, d); };
  d.List(prefix, "m_PaletteBlocks", r.m_PaletteBlocks, block);
  d.List(prefix, "m_PaletteCharas", r.m_PaletteCharas, chara);
  d.List(prefix, "m_PaletteItems", r.m_PaletteItems, item);
  // Placed objects follow the palettes and have the same field names; the list name in the prefix
  // is what tells the two apart.
  d.List(prefix, "m_PlacedBlocks", r.m_PlacedBlocks, block);
  d.List(prefix, "m_PlacedCharas", r.m_PlacedCharas, chara);
  d.List(prefix, "m_PlacedItems", r.m_PlacedItems, item);
  d.List(prefix, "m_Backs", r.m_Backs, [&](const std::string &p, cEdBack &b) { DescribeBack(p, b, d); });
  d.List(prefix, "m_ValInfos", r.m_ValInfos, [&](const std::string &p, cValInfo &v) { DescribeValInfo(p, v, d); });
}

static void DescribeWorldStage(const std::string &prefix, cWorldStage &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nKind).F(m_nIcon).F(m_nClearNo).F(m_bPassable).F(m_bReplayable).F(m_nReserved).F(m_nNeedClearNo);
  n.F(m_nVarNo).F(m_nVarValue).F(m_nVarCmp).F(m_nNeedScore).F(m_bPart).F(m_nPartX).F(m_nPartY);
  n.F(m_strTitle).F(m_strFile);
  d.Record(prefix, r, n);
}

static void DescribeWorldPoint(const std::string &prefix, cWorldPoint &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nX).F(m_nY).F(m_strName);
  d.Record(prefix, r, n);
  // The stages of a point are nested below it, so their output carries the path of the map, the
  // point and the stage.
  d.List(prefix, "m_Stage", r.m_Stage, [&](const std::string &p, cWorldStage &s) { DescribeWorldStage(p, s, d); });
}

static void DescribeWorldMap(const std::string &prefix, cWorldMap &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nWidth).F(m_nHeight).F(m_nPitch).F(m_nPitchShift).F(m_nCursorX).F(m_nCursorY).F(m_nBackColor);
  n.F(m_bBackPicture).F(m_strName).F(m_strBackFile);
  d.Record(prefix, r, n);
  d.List(prefix, "m_ChipAttr", r.m_ChipAttr, [&](const std::string &p, cMapChipAttr &c) {
    cDump::cNames cn;
    // F cannot be used here: r is still the whole map, so it would look for the member in
    // cWorldMap instead of in the chip c.
    cn.Field(&c.m_nReserved, "m_nReserved").Field(&c.m_bBlock, "m_bBlock").Field(&c.m_nCell, "m_nCell");
    cn.Field(&c.m_strText, "m_strText").Field(&c.m_strName, "m_strName");
    d.Record(p, c, cn);
  });
  d.IntList(prefix, "m_nMap", r.m_nMap);
  // One lambda serves m_Point and m_PointSet, as both hold cWorldPoint elements.
  auto point = [&](const std::string &p, cWorldPoint &pt) { DescribeWorldPoint(p, pt, d); };
  d.List(prefix, "m_Point", r.m_Point, point);
  d.List(prefix, "m_PointSet", r.m_PointSet, point);
}

// The stage loader's boxes are not shown: the tool says the file is damaged.
static int NoBox(const char *) { return 1; }

void AddStageInspectors() {
  // The search finds ".lvlx" anywhere in the name, so "a.lvlx" and "a.lvlx_012" both match. It
  // respects case, so "a.LVLX" does not.
  Inspectors().push_back({"stage (*.lvlx, *.lvlx_NNN)",
                          [](const std::string &name) { return name.find(".lvlx") != std::string::npos; },
                          [](const char *path, cDump &d) {
                            // The file's own checks, without the play rule that wants a hero.
                            g_StageLoadLink.pfnErrBox = NoBox;
                            // StageLoadThread is given nullptr, so the path has to be in
                            // g_StageData before it is called.
                            g_StageData.m_strPath = path;
                            // The trailer is checked first, and if that fails the || skips the
                            // load altogether. StageLoadThread is called here as a plain function,
                            // so its result is known before anything is described.
                            if (!CheckStageTrailer(path) || !StageLoadThread(nullptr)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            DescribeStage("", g_StageData, d);
                            return true;
                          }});
  // Only the end of the name is tested, so a prefix in front, as in "OldWorldMap.dat", still
  // matches.
  Inspectors().push_back({"world map (WorldMap.dat)", [](const std::string &name) { return EndsWith(name, "WorldMap.dat"); },
                          [](const char *path, cDump &d) {
                            // The shared g_WorldMap is overwritten here. The save inspector fills
                            // the same object for its bounds, so nothing should count on its
                            // contents lasting from one file to the next.
                            if (!g_WorldMap.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            DescribeWorldMap("", g_WorldMap, d);
                            return true;
                          }});
}
