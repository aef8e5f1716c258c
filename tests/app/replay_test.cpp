// Replays: run-length recording and playback, the replay file (stage image,
// input and play progress) with its refusals, the proposed file names and the
// save keys' buzzer.
#include <cstring>
#include <filesystem>

#include "app/scenes/play_state.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "core/globals.h"
#include "data/stage_fixture.h"
#include "data/system_data.h"
#include "platform/input.h"
#include "platform/msg.h"
#include "user_file_rows.h"

namespace {

// One frame of input: the two words that RecordFrame takes and PlayFrame hands back through its
// array, w[0] for a and w[1] for b.
struct FRAME {
  uint16_t a, b;
};

// Goes through RecordFrame rather than filling the lists, so the runs are the ones the recorder
// itself forms.
cReplay Recorded(std::initializer_list<FRAME> frames) {
  cReplay r;
  for (const FRAME &f : frames) r.RecordFrame(f.a, f.b);
  return r;
}

// PlayFrame returns 0 for as long as it delivers a frame. The cap of 1000 turns a playback that
// does not end into a wrong size instead of a hung test. Playing moves r forward, so it is left at
// its end.
std::vector<FRAME> PlayAll(cReplay &r) {
  std::vector<FRAME> out;
  uint16_t w[2];
  while (r.PlayFrame(w) == 0 && out.size() < 1000) out.push_back({w[0], w[1]});
  return out;
}

TEST(Replay, ChannelsAreRunLengthCodedApart) {
  ScopedDataVersion v;
  cReplay r = Recorded({{1, 0}, {1, 0}, {1, 4}, {3, 0}});
  // Channel A sees 1, 1, 1, 3, which makes runs of 3 and 1. Channel B sees 0, 0, 4, 0: the last 0
  // opens a run of its own instead of joining the first, hence three entries with runs 2, 1, 1.
  EXPECT_EQ(r.m_ValueA, (cVector<uint16_t>{1, 3}));
  EXPECT_EQ(r.m_RunA, (cVector<int32_t>{3, 1}));
  EXPECT_EQ(r.m_ValueB, (cVector<uint16_t>{0, 4, 0}));
  EXPECT_EQ(r.m_RunB, (cVector<int32_t>{2, 1, 1}));
  std::vector<FRAME> back = PlayAll(r);
  ASSERT_EQ(back.size(), 4u);
  const FRAME want[] = {{1, 0}, {1, 0}, {1, 4}, {3, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(back[i].a == want[i].a && back[i].b == want[i].b) << i;
  // PlayAll has used up all four frames, so one more call has to report the end with 1.
  uint16_t w[2];
  EXPECT_EQ(r.PlayFrame(w), 1);
}

TEST(Replay, PlaybackEndsWithTheShorterChannel) {
  ScopedDataVersion v;
  cReplay r = Recorded({{1, 2}, {1, 2}, {1, 2}});
  // B now covers two frames while A still covers three. The third frame has no B word, so playback
  // has to stop after two.
  r.m_RunB.At(0) = 2;
  EXPECT_EQ(PlayAll(r).size(), 2u);
}

TEST(Replay, AssignCopiesTheRecordingAndTheSeed) {
  ScopedDataVersion v;
  cReplay a = Recorded({{5, 6}});
  a.m_nSeed = 1234;
  cReplay b;
  b.Assign(a);
  EXPECT_EQ(b.m_nSeed, 1234);
  EXPECT_EQ(b.m_ValueA, a.m_ValueA);
  a.Clear();
  EXPECT_EQ(a.m_nSeed, 0);
  EXPECT_TRUE(a.m_ValueA.empty() && a.m_RunB.empty());
}

// A stage image small enough to cut at every byte: a hero and nothing else.
void MakeHeroStage(cStageData &s, bool bHero = true) {
  // SetDefault comes first because it would overwrite the size and the placed hero.
  s.SetDefault();
  s.m_nWidth = 20;
  s.m_nHeight = 15;
  cEdChara hero;
  // The graphic number is the only difference between the two stages: 1 counts as a hero, and with
  // 0 the loader has to refuse the stage.
  hero.m_sGraphic = bHero ? 1 : 0;
  hero.m_byControl = 0;
  s.m_PlacedCharas.push_back(hero);
}

// The replay part of a file from our own rows: seed, then the four counted lists.
cBytes ReplayRows(int32_t seed, const std::vector<uint16_t> &a, const std::vector<uint16_t> &b,
                  const std::vector<int32_t> &ra, const std::vector<int32_t> &rb) {
  cBytes out;
  // Three words of four bytes lead the rows, so the first count lies at byte 12. The tests that
  // damage a count rely on this layout.
  out.I32(1).I32(seed).I32(0);
  out.I32((int32_t)a.size());
  for (uint16_t w : a) out.I16((int16_t)w);
  out.I32((int32_t)b.size());
  for (uint16_t w : b) out.I16((int16_t)w);
  out.I32((int32_t)ra.size());
  for (int32_t n : ra) out.I32(n);
  out.I32((int32_t)rb.size());
  for (int32_t n : rb) out.I32(n);
  return out;
}

class ReplayFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories("user_data/rcdx");
    MakeHeroStage(m_Stage);
    // Only the settings go into the snapshot. The round trip therefore expects its width of 20 but
    // an empty list of placed charas.
    m_Snapshot.CopySettingsFrom(m_Stage);
    m_Replay = Recorded({{1, 0}, {2, 0}, {2, 8}});
    m_Replay.m_nSeed = 777;
    m_Progress.m_nScore = 55;
    m_Progress.m_strStagePath = "data\\lvlx\\a.";
  }
  // Everything the loader may change, as bytes.
  std::vector<uint8_t> State() {
    // The four records are written one after another into one file in memory, so a single
    // comparison of the bytes shows a change in any of them.
    cFile f({}, true);
    m_Into.Save(f);
    m_IntoStage.Save(f);
    m_IntoSnapshot.Save(f);
    m_IntoProgress.Save(f);
    return f.Bytes();
  }
  // Loads into the m_Into records only, so m_Replay, m_Stage and m_Progress keep the values to
  // compare against.
  bool Load(const char *path) { return m_Into.LoadReplayFile(path, m_IntoStage, m_IntoSnapshot, m_IntoProgress); }

  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"replay_file"};
  cStageData m_Stage, m_Snapshot, m_IntoStage, m_IntoSnapshot;
  cReplay m_Replay, m_Into;
  cSaveData m_Progress, m_IntoProgress;
};

TEST_F(ReplayFile, RoundTripsStageInputAndProgress) {
  const char *path = "user_data\\rcdx\\a_00.rcdx_782";
  ASSERT_TRUE(m_Replay.SaveReplayFile(path, m_Stage, m_Snapshot, m_Progress));
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(m_Into.m_nSeed, 777);
  EXPECT_EQ(m_Into.m_ValueB, m_Replay.m_ValueB);
  EXPECT_EQ(m_IntoProgress.m_nScore, 55);
  // The loaded stage carries the path of the replay file, not the path of the stage that was
  // recorded.
  EXPECT_EQ(m_IntoStage.m_strPath, path);
  EXPECT_TRUE(m_IntoStage.HasHero());
  EXPECT_TRUE(m_IntoSnapshot.m_PlacedCharas.empty());
  EXPECT_EQ(m_IntoSnapshot.m_nWidth, 20);
  EXPECT_EQ(PlayAll(m_Into).size(), 3u);
}

TEST_F(ReplayFile, Version172CarriesNoProgress) {
  cBytes file;
  // The name ends in 782 but the image inside is version 172, so the loader has to go by the
  // content. Nothing follows the recording in this file.
  file.Append(WriteStageParts(m_Stage, 172, false).bytes);
  file.Append(ReplayRows(5, {1}, {0}, {4}, {4}).b);
  m_Cwd.Write("user_data/rcdx/old.rcdx_782", std::string(file.b.begin(), file.b.end()));
  FlushPathCache();
  // A value the file does not contain: it has to survive the load, since a 172 replay has no
  // progress to put in its place.
  m_IntoProgress.m_nScore = 99;
  ASSERT_TRUE(Load("user_data\\rcdx\\old.rcdx_782"));
  EXPECT_EQ(m_Into.m_nSeed, 5);
  EXPECT_EQ(m_Into.m_RunA.At(0), 4);
  EXPECT_EQ(m_IntoProgress.m_nScore, 99);
  EXPECT_TRUE(m_IntoStage.HasHero());
}

TEST_F(ReplayFile, EveryTruncationIsRefusedWithNothingChanged) {
  ASSERT_TRUE(m_Replay.SaveReplayFile("user_data\\rcdx\\a.rcdx_782", m_Stage, m_Snapshot, m_Progress));
  const std::string bytes = ReadText("user_data/rcdx/a.rcdx_782");
  const std::vector<uint8_t> before = State();
  // Each length from 0 to one byte short of the whole is tried. The reader is given bytes
  // directly, so no file is written per cut, and the records are compared once after the loop.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)cut);
    ASSERT_FALSE(m_Into.ReadReplayBytes(part, m_IntoStage, m_IntoSnapshot, m_IntoProgress)) << cut;
  }
  EXPECT_EQ(State(), before);
  // And on disk, a file cut in the middle.
  m_Cwd.Write("user_data/rcdx/cut.rcdx_782", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(Load("user_data\\rcdx\\cut.rcdx_782"));
}

TEST_F(ReplayFile, BadRecordingsAndStagesWithoutAHeroAreRefused) {
  const std::vector<uint8_t> stage = WriteStageParts(m_Stage, 782, true).bytes;
  cStageData noHero;
  // Paired below with a recording that has nothing wrong, so the missing hero is the only reason
  // left to refuse the file.
  MakeHeroStage(noHero, false);
  const std::vector<uint8_t> heroless = WriteStageParts(noHero, 782, true).bytes;
  // Valid progress closes each bad file. Without it the load could fail for lack of progress and
  // the damaged rows would go untested.
  cBytes progress;
  progress.Append(BodyBytes(m_Progress));
  struct CASE {
    const char *what;
    const std::vector<uint8_t> *image;
    cBytes replay;
  } cases[] = {
      {"values without runs", &stage, ReplayRows(1, {1, 2}, {0}, {1}, {1})},
      {"a run of 0", &stage, ReplayRows(1, {1}, {0}, {0}, {1})},
      {"a negative run", &stage, ReplayRows(1, {1}, {0}, {1}, {-5})},
      {"no hero", &heroless, ReplayRows(1, {1}, {0}, {1}, {1})},
  };
  const std::vector<uint8_t> before = State();
  for (CASE &c : cases) {
    cBytes file;
    file.Append(*c.image).Append(c.replay.b).Append(progress.b);
    m_Cwd.Write("user_data/rcdx/bad.rcdx_782", std::string(file.b.begin(), file.b.end()));
    EXPECT_FALSE(Load("user_data\\rcdx\\bad.rcdx_782")) << c.what;
  }
  // Counts the file cannot hold, in each of the four lists.
  for (int list = 0; list < 4; ++list)
    for (int32_t bad : {-1, INT32_MIN, 0x7fffffff}) {
      // Built afresh for each value, so only one count is wrong at a time.
      cBytes rows = ReplayRows(1, {1}, {0}, {1}, {1});
      // With one entry in each list: the first count at 12, its 2-byte value at 16, the second
      // count at 18, its value at 22, the third count at 24, its 4-byte run at 28, and the fourth
      // count at 32.
      const size_t at[] = {12, 18, 24, 32};  // the count words of the four lists
      std::memcpy(rows.b.data() + at[list], &bad, 4);
      cBytes file;
      file.Append(stage).Append(rows.b).Append(progress.b);
      m_Cwd.Write("user_data/rcdx/bad.rcdx_782", std::string(file.b.begin(), file.b.end()));
      EXPECT_FALSE(Load("user_data\\rcdx\\bad.rcdx_782")) << list << " " << bad;
    }
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(Load("user_data\\rcdx\\missing.rcdx_782"));
}

// A replay of each version: the stage image of that version, our rows of the
// recording, and (after 172) the play progress as a save of that version holds it.
class ReplayVersions : public ReplayFile, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReplayVersions, LoadTheirStageInputAndProgress) {
  const uint32_t v = GetParam();
  cBytes file;
  file.Append(WriteStageParts(m_Stage, v, v >= 173).bytes);  // a 173 image may close with the trailer, and must here
  // The runs of A add up to 3 + 1 = 4, the same as the single run of B, so both channels cover
  // four frames.
  file.Append(ReplayRows(9, {1, 2}, {0}, {3, 1}, {4}).b);
  const std::vector<uint8_t> progress = OldSave((int)v);
  // A save begins with its own version word, but the progress inside a replay does not. The first
  // 4 bytes are dropped, and the fields are read by the version of the replay.
  if (v > 172) file.Append(std::vector<uint8_t>(progress.begin() + 4, progress.end()));
  m_Cwd.Write("user_data/rcdx/v.rcdx_782", std::string(file.b.begin(), file.b.end()));
  FlushPathCache();
  m_IntoProgress.m_strPlayerName = "before";
  // Starts as a failure, so FILEREAD_OK below can only come from the load.
  FILEREAD state = FILEREAD_DAMAGED;
  ASSERT_TRUE(m_Into.LoadReplayFile("user_data\\rcdx\\v.rcdx_782", m_IntoStage, m_IntoSnapshot, m_IntoProgress, &state));
  EXPECT_EQ(state, FILEREAD_OK);
  EXPECT_EQ(m_Into.m_nSeed, 9);
  EXPECT_EQ(m_Into.m_RunA.At(0), 3);
  EXPECT_TRUE(m_IntoStage.HasHero());
  EXPECT_EQ(m_IntoProgress.m_strPlayerName, v > 172 ? "bob" : "before");
  if (v > 172) {
    EXPECT_EQ(m_IntoProgress.m_bPart, v >= 758 ? 1 : 0);  // the save's own version gate
  }
}

// 172 and 173 lie on either side of the point where progress was added, and 500 and 758 on either
// side of the m_bPart gate.
INSTANTIATE_TEST_SUITE_P(Versions, ReplayVersions, ::testing::Values(172u, 173u, 174u, 500u, 758u, 759u, 782u),
                         [](const ::testing::TestParamInfo<uint32_t> &info) { return "v" + std::to_string(info.param); });

TEST_F(ReplayFile, ANewerReplayIsToldAsNewer) {
  cBytes file;
  file.Append(WriteStageParts(m_Stage, 782, true).bytes);
  file.Append(ReplayRows(9, {1}, {0}, {3}, {3}).b);
  // Only the leading version word is changed, to one above 782. The file also lacks progress, so
  // the version has to be judged before the rest is read, or it would count as damaged.
  const uint32_t newer = 783;
  std::memcpy(file.b.data(), &newer, 4);
  m_Cwd.Write("user_data/rcdx/n.rcdx_782", std::string(file.b.begin(), file.b.end()));
  FlushPathCache();
  FILEREAD state = FILEREAD_OK;
  EXPECT_FALSE(m_Into.LoadReplayFile("user_data\\rcdx\\n.rcdx_782", m_IntoStage, m_IntoSnapshot, m_IntoProgress, &state));
  EXPECT_EQ(state, FILEREAD_NEWER);
}

TEST(ReplayProposal, TakesTheFirstFreeNumber) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("replay_proposal");
  // The number is two separate digits, i and j, and not a value from 0 to 99.
  auto make = [&](int i, int j) {
    cwd.Write("user_data/rcdx/boss_" + std::to_string(i) + std::to_string(j) + ".rcdx_782", "x");
  };
  std::string out;
  MakeReplayProposal(out, "data\\lvlx\\boss.", 0, 0, 0);
  EXPECT_EQ(out, "boss_00.rcdx_782");
  for (int j = 0; j <= 5; ++j) make(0, j);
  FlushPathCache();
  MakeReplayProposal(out, "data\\lvlx\\boss.", 0, 0, 0);
  EXPECT_EQ(out, "boss_06.rcdx_782");
  // With 00 to 08 taken the next name is 10: each digit runs from 0 to 8, so 09 is skipped.
  for (int j = 6; j <= 8; ++j) make(0, j);
  FlushPathCache();
  MakeReplayProposal(out, "data\\lvlx\\boss.", 0, 0, 0);
  EXPECT_EQ(out, "boss_10.rcdx_782");
  // This takes the last of the 9 * 9 = 81 names. With none free, the proposal stays at the last
  // one, 88, which already exists.
  for (int i = 1; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) make(i, j);
  FlushPathCache();
  MakeReplayProposal(out, "data\\lvlx\\boss.", 0, 0, 0);
  EXPECT_EQ(out, "boss_88.rcdx_782");
  // The part goes into the name as _c007_2, and this longer name has its own numbering, so it
  // starts at 00 although all the plain names are taken.
  MakeReplayProposal(out, "data\\lvlx\\boss.", 1, 7, 2);
  EXPECT_EQ(out, "boss_c007_2_00.rcdx_782");
  MakeReplayProposal(out, "..\\..\\up/boss.", 0, 0, 0);
  EXPECT_EQ(out, "boss_88.rcdx_782");  // the key's folders are dropped: the same name in the replay folder
  // The earlier proposal is still in out, so the empty result shows that it is cleared.
  MakeReplayProposal(out, "", 0, 0, 0);
  EXPECT_EQ(out, "");
}

// The main window of these tests: counts the sounds and replay saves asked of it.
struct SENT {
  std::vector<int> se, saves;
};
// A window procedure is a plain function and gets no fixture, so it finds the record through this
// pointer. It has to be set for as long as the test window can receive either message.
SENT *g_pSent = nullptr;

LRESULT RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_PLAY_SE) g_pSent->se.push_back((int)wParam);
  if (msg == WM_SAVE_REPLAY) g_pSent->saves.push_back((int)wParam);
  return 0;
}

class ReplaySaveKey : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the window exists, because the procedure writes through it.
    g_pSent = &m_Sent;
    m_hWnd = CreateWindowHandle(RecordingProc);
    g_hMainWnd = m_hWnd;
    g_SystemData.m_bRecordReplay = 1;
    ResetReplaySaveKey();
    g_Replay.Clear();
    g_ReplayPrev.Clear();
  }
  void TearDown() override {
    InputClearKeys();
    g_hMainWnd = m_hOldMain;
    // The window goes before the pointer is cleared, so no late message can reach a null record.
    DestroyWindow(m_hWnd);
    g_pSent = nullptr;
    g_SystemData.m_bRecordReplay = m_bOldRecord;
    g_PlayStateLink = m_OldLink;
    g_Replay.Clear();
    g_ReplayPrev.Clear();
    ResetReplaySaveKey();
  }
  int Calls(int n) {
    int saved = 0;
    // CheckReplaySaveKey returns 1 for a call that asks for a save, so the sum counts the saves.
    for (int i = 0; i < n; ++i) saved += CheckReplaySaveKey();
    return saved;
  }
  SENT m_Sent;
  // The old globals are taken when the fixture is constructed, before SetUp replaces them, and
  // TearDown puts them back.
  HWND m_hWnd = nullptr, m_hOldMain = g_hMainWnd;
  int32_t m_bOldRecord = g_SystemData.m_bRecordReplay;
  PLAYSTATELINK m_OldLink = g_PlayStateLink;
};

TEST_F(ReplaySaveKey, AnEmptyRecordingBuzzesOnceThenRestsSixtyCalls) {
  InputInjectKey(0x70, true);  // F1
  // The key stays down for all 100 calls, yet sound 3 is sent once: holding it keeps the rest
  // period from running out.
  EXPECT_EQ(Calls(100), 0);
  EXPECT_EQ(m_Sent.se, std::vector<int>{3});
  InputInjectKey(0x70, false);
  EXPECT_EQ(Calls(58), 0);
  InputInjectKey(0x70, true);
  Calls(1);
  EXPECT_EQ(m_Sent.se.size(), 1u);  // the 59th call after the last held one: still resting
  InputInjectKey(0x70, false);
  // The held call just before was silent but started the count again. So it takes 59 more released
  // calls, and the next one is the 60th and buzzes.
  Calls(59);
  InputInjectKey(0x70, true);
  Calls(1);  // the 60th
  EXPECT_EQ(m_Sent.se, (std::vector<int>{3, 3}));
  EXPECT_TRUE(m_Sent.saves.empty());
}

TEST_F(ReplaySaveKey, F1SavesTheCurrentAttemptAndF2ThePrevious) {
  g_Replay.RecordFrame(1, 0);
  g_ReplayPrev.RecordFrame(2, 0);
  InputInjectKey(0x70, true);
  EXPECT_EQ(Calls(1), 1);
  InputInjectKey(0x70, false);
  InputInjectKey(0x71, true);  // F2
  // F2 works on the very next call after the F1 save. The window gets 0 for the current attempt
  // and 1 for the previous one, with sound 1 each time.
  EXPECT_EQ(Calls(1), 1);
  EXPECT_EQ(m_Sent.saves, (std::vector<int>{0, 1}));
  EXPECT_EQ(m_Sent.se, (std::vector<int>{1, 1}));
}

TEST_F(ReplaySaveKey, NothingDuringPlaybackOrWithRecordingOff) {
  g_Replay.RecordFrame(1, 0);
  InputInjectKey(0x70, true);
  g_PlayStateLink.pfnReplayPlayback = [] { return 1; };
  EXPECT_EQ(Calls(3), 0);
  // The link is put back before recording is switched off, so each of the two conditions is shown
  // to block the key alone.
  g_PlayStateLink = m_OldLink;
  g_SystemData.m_bRecordReplay = 0;
  EXPECT_EQ(Calls(3), 0);
  EXPECT_TRUE(m_Sent.se.empty() && m_Sent.saves.empty());
}

}  // namespace
