// The player's own files in the inspector: options, save slots, Challenge.dat,
// rankings and replays.
#include <cctype>
#include <cstring>
#include <filesystem>

#include "app/scenes/option_data.h"
#include "app/scenes/rankings.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "inspect.h"

// Describes and registers the files a player produces: options, saves, rankings and replays. The
// inspectors load into local objects, write the version and pass the result to a describer. Saves
// need an extra step first: LoadGameBounds fills g_SystemData and g_WorldMap, which the save
// loader relies on for its limits. A replay brings its own stage and perhaps progress, so
// DescribeStage and DescribeSaveData are used again under the prefixes "stage." and "progress.". F
// works only on an object called r, so nested lambdas call Field directly.
#define F(m) Field(&r.m, #m)

// SYSTEMTIME is a plain platform struct, so its parts are put in a small table of names and values
// and written with Line instead of Record.
static void DescribeTime(const std::string &prefix, const SYSTEMTIME &t, cDump &d) {
  const std::pair<const char *, WORD> parts[] = {{"wYear", t.wYear},   {"wMonth", t.wMonth},   {"wDayOfWeek", t.wDayOfWeek},
                                                 {"wDay", t.wDay},     {"wHour", t.wHour},     {"wMinute", t.wMinute},
                                                 {"wSecond", t.wSecond}, {"wMilliseconds", t.wMilliseconds}};
  // With the prefix "m_Time." the first line is named "m_Time.wYear".
  for (const auto &p : parts) d.Line(prefix + p.first, std::to_string(p.second));
}

// Used for save files with an empty prefix and for a replay's progress with "progress.", so a
// field added here appears in both.
static void DescribeSaveData(const std::string &prefix, cSaveData &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bCharaStored).F(m_nMapX).F(m_nMapY).F(m_nWorldStageWord).F(m_nRound).F(m_bPart).F(m_nPartX).F(m_nPartY);
  n.F(m_nStageNo).F(m_nPart).F(m_nStartLife).F(m_nLife).F(m_nScore).F(m_nStageScore).F(m_nTotalScore);
  n.F(m_nResultTime).F(m_nResultClearTime).F(m_nResultHp).F(m_nResultSp).F(m_bMultiPart).F(m_nStageBgm);
  n.F(m_bStageBgmLoop).F(m_nMapDir).F(m_bMapReturn).F(m_nMapReturnX).F(m_nMapReturnY).F(m_nChallengeStage);
  n.F(m_nSlot).F(m_bAutoSave).F(m_bRankingPreview).F(m_nRankingGenre).F(m_bNextStart).F(m_nNextStartX);
  n.F(m_nNextStartY).F(m_nNextStartDir).F(m_strStagePath).F(m_strStageName).F(m_strPlayerName);
  d.Record(prefix, r, n);
  DescribeTime(prefix + "m_Time.", r.m_Time, d);
  d.IntList(prefix, "m_CarryFlag", r.m_CarryFlag);
  d.List(prefix, "m_CharaState", r.m_CharaState, [&](const std::string &p, cCharaState &cs) {
    cDump::cNames cn;
    // Inside this lambda r is still the save, so F would name the wrong object and the fields of
    // cs are spelled out.
    cn.Field(&cs.m_nHp, "m_nHp").Field(&cs.m_nSp, "m_nSp").Field(&cs.m_nTime, "m_nTime");
    cn.Field(&cs.m_nLife, "m_nLife").Field(&cs.m_nBgm, "m_nBgm");
    d.Record(p, cs, cn);
    // The stored character is a record within the state, so the prefix is extended by its member
    // name and a dot before the shared character describer takes over.
    DescribeChara(p + "m_EdChara.", cs.m_EdChara, d);
  });
  d.List(prefix, "m_ClearedStage", r.m_ClearedStage, [&](const std::string &p, cClearedStage &cs) {
    cDump::cNames cn;
    cn.Field(&cs.m_bPart, "m_bPart").Field(&cs.m_nPartX, "m_nPartX").Field(&cs.m_nPartY, "m_nPartY");
    cn.Field(&cs.m_nScore, "m_nScore").Field(&cs.m_strPath, "m_strPath").Field(&cs.m_strName, "m_strName");
    d.Record(p, cs, cn);
  });
  d.List(prefix, "m_ChallengeRecord", r.m_ChallengeRecord, [&](const std::string &p, cChallengeRecord &cr) {
    cDump::cNames cn;
    cn.Field(&cr.m_bClear, "m_bClear").Field(&cr.m_nBest, "m_nBest");
    d.Record(p, cr, cn);
  });
  d.IntList(prefix, "m_StageClear", r.m_StageClear);
  d.IntList(prefix, "m_CommonVar", r.m_CommonVar);
}

static void DescribeRanking(const std::string &prefix, cRanking &r, cDump &d) {
  // Rankings nest two deep: the outer lambda writes a list's sort flag, the inner one its entries.
  // The inner prefix is called q so that it does not hide p.
  d.List(prefix, "m_List", r.m_List, [&](const std::string &p, cRankingList &l) {
    cDump::cNames ln;
    ln.Field(&l.m_bHigherFirst, "m_bHigherFirst");
    d.Record(p, l, ln);
    d.List(p, "m_Entry", l.m_Entry, [&](const std::string &q, cRankingEntry &e) {
      cDump::cNames en;
      en.Field(&e.m_bValid, "m_bValid").Field(&e.m_nValue, "m_nValue").Field(&e.m_strName, "m_strName");
      d.Record(q, e, en);
    });
  });
}

static void DescribeReplay(const std::string &prefix, cReplay &r, cDump &d) {
  cDump::cNames n;
  n.F(m_nSeed);
  d.Record(prefix, r, n);
  d.IntList(prefix, "m_ValueA", r.m_ValueA);
  d.IntList(prefix, "m_ValueB", r.m_ValueB);
  d.IntList(prefix, "m_RunA", r.m_RunA);
  d.IntList(prefix, "m_RunB", r.m_RunB);
}

// A save is read as the player reads it, which brings the map cell and the
// challenge list into the game's own bounds: those come from the game folder
// above the file (user_data\ or user_data\story\) when one is there, else from
// the player's defaults; the "bounds" line says which.
static void LoadGameBounds(const char *path, cDump &d) {
  // The error-code overloads report trouble through ec instead of throwing. If absolute fails it
  // returns an empty path, the loop is skipped and the defaults are used.
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(path, ec).parent_path();
  // Three folders are enough for the deepest case: for game/user_data/story/Story01.dat the loop
  // tries story, user_data and then game. The limit also ends the climb at the root, whose parent
  // is the root itself.
  for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
    const std::filesystem::path sys = dir / "data" / "System.dat", map = dir / "data" / "WorldMap.dat";
    // Only a missing System.dat moves the search up a level; the first folder that has one decides
    // the outcome.
    if (!std::filesystem::exists(sys, ec)) continue;
    // Both files must load for the folder to count, since the limits come from the pair.
    if (g_SystemData.LoadFile(sys.string().c_str()) && g_WorldMap.LoadFile(map.string().c_str())) {
      d.Line("bounds", "the game folder " + dir.string());
      return;
    }
    // A folder that was found but could not be read ends the search, so limits are never taken
    // from some other folder higher up.
    break;
  }
  // Both objects are reset, even if System.dat had loaded and only the map failed, so real and
  // default limits are not mixed.
  g_SystemData.SetDefault();
  g_WorldMap.SetDefault();
  d.Line("bounds", "the player's defaults (no readable game folder above the file)");
}

// Story01.dat .. Story99.dat.
static bool IsSlotName(const std::string &name) {
  // "Story01.dat" has 11 characters: 5 for the word, 2 digits and 4 for the extension. The length
  // is tested first, which keeps the reads of name[5] and name[6] in range, and "Story1.dat" with
  // 10 is refused.
  return name.size() == 11 && name.compare(0, 5, "Story") == 0 && EndsWith(name, ".dat") && isdigit((unsigned char)name[5]) &&
         isdigit((unsigned char)name[6]);
}

void AddUserInspectors() {
  Inspectors().push_back({"options (Option.dat)", [](const std::string &name) { return name == "Option.dat"; },
                          [](const char *path, cDump &d) {
                            cOptionData r;
                            // The loader returns a code, not a yes or no. Only 1 counts as loaded,
                            // so testing for nonzero would let other results through.
                            if (LoadOptionFile(r, path) != 1) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            cDump::cNames n;
                            // F can be used inside this lambda because the local options object is
                            // called r.
                            n.F(m_nColorScheme).F(m_bBgm).F(m_nVolume).F(m_nRankEntryMode).F(m_strRankName);
                            d.Record("", r, n);
                            return true;
                          }});
  Inspectors().push_back({"save data (StoryNN.dat, Challenge.dat)", [](const std::string &name) { return IsSlotName(name) || name == "Challenge.dat"; },
                          [](const char *path, cDump &d) {
                            // This must come before LoadSaveFile, which reads the limits set here.
                            // The "bounds" line is therefore written first, and stays in the
                            // output even if the save then fails to load.
                            LoadGameBounds(path, d);
                            cSaveData r;
                            if (LoadSaveFile(r, path) != 1) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            DescribeSaveData("", r, d);
                            return true;
                          }});
  Inspectors().push_back({"ranking (*.rkg)", [](const std::string &name) { return EndsWith(name, ".rkg"); },
                          [](const char *path, cDump &d) {
                            cRanking r;
                            if (!r.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            DescribeRanking("", r, d);
                            return true;
                          }});
  // The underscore is part of the test, so "a.rcdx_172" matches and "a.rcdx" does not.
  Inspectors().push_back({"replay (*.rcdx_NNN)", [](const std::string &name) { return name.find(".rcdx_") != std::string::npos; },
                          [](const char *path, cDump &d) {
                            cReplay r;
                            // LoadReplayFile fills both stages, but only stage is described below;
                            // snapshot is there because the call takes it.
                            cStageData stage, snapshot;
                            cSaveData progress;
                            if (!r.LoadReplayFile(path, stage, snapshot, progress)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            // The replay's own fields have no prefix, so "stage." keeps the
                            // stage's names from running into them.
                            DescribeStage("stage.", stage, d);
                            DescribeReplay("", r, d);
                            // Replays of 172 and before hold no play progress.
                            if (g_FileVersion > 172) DescribeSaveData("progress.", progress, d);
                            return true;
                          }});
}
