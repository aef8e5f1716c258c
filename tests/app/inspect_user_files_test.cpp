// qv_inspect on the player's own files: options, story slots, Challenge.dat,
// rankings and replays, at the versions they load; damaged ones refused.
#include <filesystem>

#include "app/scenes/option_data.h"
#include "app/scenes/rankings.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "data/stage_fixture.h"
#include "user_file_rows.h"

namespace fs = std::filesystem;

namespace {

// Both the text and the line are wrapped in newlines, so only a whole line matches: "m_nVolume =
// 3" is not found in "m_nVolume = 30". The text itself must end in a newline for its last line to
// be found.
bool HasLine(const std::string &text, const std::string &line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Each test writes a file into its own temporary folder, runs qv_inspect on it as a separate
// program and judges it by exit code and printed text.
class InspectUserFiles : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so an unbuilt tool gives one clear
  // failure.
  void SetUp() override { ASSERT_TRUE(fs::exists(ToolPath("qv_inspect"))); }
  void Put(const char *name, const std::vector<uint8_t> &bytes) {
    m_Cwd.Write(name, std::string(bytes.begin(), bytes.end()));
    FlushPathCache();
  }
  // Runs the tool and checks each line is printed.
  void ExpectLines(const char *name, const std::vector<std::string> &lines) {
    SCOPED_TRACE(name);
    RUN r = RunProgram("qv_inspect", {(m_Cwd.Dir() / name).string()});
    ASSERT_EQ(r.nExit, 0) << r.err;
    for (const std::string &l : lines) EXPECT_TRUE(HasLine(r.out, l)) << l;
    // The expected lines name members, such as m_nVolume; a bare field[ or string[ label anywhere
    // in the output fails the test.
    EXPECT_EQ(r.out.find("field["), std::string::npos);
    EXPECT_EQ(r.out.find("string["), std::string::npos);
  }
  // Needs the intact file on disk already. The first half of its bytes, 50 of 101 for example,
  // goes under the same name into cut/, so the intact file stays as it was.
  void ExpectRefused(const char *name) {
    const std::string bytes = ReadText(m_Cwd.Dir() / name);
    m_Cwd.Write(std::string("cut/") + name, bytes.substr(0, bytes.size() / 2));
    RUN r = RunProgram("qv_inspect", {(m_Cwd.Dir() / "cut" / name).string()});
    EXPECT_EQ(r.nExit, 1) << name;
    EXPECT_NE(r.err.find("qv_inspect: "), std::string::npos) << name;
    EXPECT_NE(r.err.find(": damaged: "), std::string::npos) << name << ": " << r.err;
  }
  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"inspect_user"};
};

TEST_F(InspectUserFiles, Options) {
  cOptionData o;
  o.m_nVolume = 3;
  o.m_strRankName = "abc";
  ASSERT_TRUE(SaveOptionFile(o, "Option.dat"));
  // m_bBgm is not set above, so its line shows the value a fresh cOptionData carries into the
  // file.
  ExpectLines("Option.dat", {"version = 782", "m_nVolume = 3", "m_bBgm = 1", "m_strRankName = \"abc\""});
  ExpectRefused("Option.dat");
}

TEST_F(InspectUserFiles, SaveDataAtOldAndNewVersions) {
  Put("Story01.dat", OldSave(165));
  ExpectLines("Story01.dat", {"version = 165", "m_bStageBgmLoop = 1", "m_nScore = 120", "m_CarryFlag[24] = 1",
                              "m_CommonVar.count = 1001", "m_ClearedStage[0].m_strName = \"data\\lvlx\\a.\"",
                              "m_Time.wYear = 2026", "m_strPlayerName = \"bob\""});
  cSaveData sd;
  sd.m_nTotalScore = 4321;
  sd.m_CharaState.At(0).m_EdChara.m_nPower = 12;
  ASSERT_EQ(sd.SaveFile("Challenge.dat"), 1);
  ExpectLines("Challenge.dat", {"version = 782", "m_nTotalScore = 4321", "m_CharaState[0].m_EdChara.m_nPower = 12",
                                "m_nSlot = -1", "m_StageClear[0] = 1"});
  Put("Story99.dat", OldSave(782));
  ExpectLines("Story99.dat", {"m_nNextStartDir = 1", "m_strStageName = \"data\\lvlx\\a_c007_2.\""});
  ExpectRefused("Story99.dat");
}

// A save of a newer program is told as the player tells it, not as damaged;
// a first word no program wrote as a version (random bytes) is damage.
TEST_F(InspectUserFiles, ASaveOfANewerVersionIsToldAsSuchAndNoiseAsDamaged) {
  // Each row has a text that must appear and one that must not, so the two kinds of refusal cannot
  // be mixed up.
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *told;
    const char *notTold;
  } rows[] = {
      {"Story02.dat", WithVersion(OldSave(782), 783),
       ": comes from a newer version of the program (file version 783, ours 782)", "damaged"},
      {"Story03.dat", NoiseFile(8539, 0xa8d307a0), ": damaged: ", "newer"},
  };
  for (const auto &row : rows) {
    Put(row.name, row.bytes);
    RUN r = RunProgram("qv_inspect", {(m_Cwd.Dir() / row.name).string()});
    EXPECT_EQ(r.nExit, 1) << row.name;
    EXPECT_NE(r.err.find(row.told), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(row.notTold), std::string::npos) << r.err;
  }
}

// A save inside a game folder is read against that game's map and challenge list
// (the demo: 30 x 20 cells, 3 challenge stages), so the cell and the records the
// file holds are printed as they are; outside one the player's defaults bound it.
TEST_F(InspectUserFiles, ASaveInAGameFolderIsBoundedByThatGame) {
  RUN demo = RunProgram("qv_demo", {m_Cwd.Dir().string()});
  ASSERT_EQ(demo.nExit, 0) << demo.err;
  std::error_code ec;
  // The tool takes the directory for a game folder by its data folder, not by default: once data
  // is removed below, the same kind of save is read with the player's defaults.
  fs::copy(m_Cwd.Dir() / "default", m_Cwd.Dir() / "data", fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  Put("user_data/story/Story01.dat", OldSave(782));
  ExpectLines("user_data/story/Story01.dat",
              {"bounds = the game folder " + m_Cwd.Dir().string(), "m_nMapX = 3", "m_nMapY = 4", "m_ChallengeRecord.count = 3",
               "m_ChallengeRecord[0].m_bClear = 1", "m_ChallengeRecord[2].m_nBest = 100"});
  Put("Story02.dat", OldSave(782));
  fs::remove_all(m_Cwd.Dir() / "data", ec);
  ExpectLines("Story02.dat", {"bounds = the player's defaults (no readable game folder above the file)"});
}

TEST_F(InspectUserFiles, Rankings) {
  // The call names three lists of 20 entries each (1 + 19, 0 + 20, 1 + 19), but five must be
  // printed, so list 4, which the call does not describe, has to come out with 20 entries too.
  Put("old.rkg", RankingFile(180, {{1, {50}, 19}, {1, {}, 20}, {0, {300}, 19}}));
  ExpectLines("old.rkg", {"version = 180", "m_List.count = 5", "m_List[0].m_Entry[0].m_nValue = 50",
                          "m_List[0].m_Entry[0].m_strName = \"p0\"", "m_List[4].m_bHigherFirst = 1",
                          "m_List[4].m_Entry.count = 20"});
  cRanking r;
  r.m_List.At(2).AddEntry("zed", 12345);
  ASSERT_EQ(r.SaveFile("new.rkg"), 1);
  ExpectLines("new.rkg", {"version = 782", "m_List[2].m_bHigherFirst = 0", "m_List[2].m_Entry[0].m_strName = \"zed\""});
  ExpectRefused("new.rkg");
}

TEST_F(InspectUserFiles, Replays) {
  cStageData stage;
  MakeFloorStage(stage, 20, 15);
  cStageData snapshot;
  snapshot.CopySettingsFrom(stage);
  cReplay rec;
  rec.m_nSeed = 99;
  // The first value is 1 in both frames, so it is kept as one run of length 2 (m_RunA[0] = 2). The
  // second changes from 0 to 2, so its second stored value is 2 (m_ValueB[1] = 2).
  rec.RecordFrame(1, 0);
  rec.RecordFrame(1, 2);
  cSaveData progress;
  progress.m_nScore = 5;
  ASSERT_TRUE(rec.SaveReplayFile("a_00.rcdx_782", stage, snapshot, progress));
  ExpectLines("a_00.rcdx_782", {"version = 782", "m_nSeed = 99", "m_RunA[0] = 2", "m_ValueB[1] = 2",
                                "stage.m_nWidth = 20", "progress.m_nScore = 5"});
  // A replay of 172: the stage and the input, no play progress.
  cBytes old;
  old.Append(WriteStageParts(stage, 172, false).bytes);
  old.I32(1).I32(3).I32(0).I32(1).I16(4).I32(1).I16(0).I32(1).I32(7).I32(1).I32(7);
  // The name ends in 782 while the content is of 172; the version printed below must come from the
  // bytes, not from the name.
  Put("old.rcdx_782", old.b);
  RUN r = RunProgram("qv_inspect", {(m_Cwd.Dir() / "old.rcdx_782").string()});
  ASSERT_EQ(r.nExit, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "version = 172"));
  EXPECT_TRUE(HasLine(r.out, "m_ValueA[0] = 4"));
  EXPECT_EQ(r.out.find("progress."), std::string::npos);
  // Cuts the replay saved at the start of this test, not the hand-built one.
  ExpectRefused("a_00.rcdx_782");
}

}  // namespace
