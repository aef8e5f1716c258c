/*
 * Records two input words per frame as run-length coded channels, plays them back, and keeps them
 * in a file between a stage image and the play progress. RecordFrame extends the four lists and
 * PlayFrame walks them with position counters, which must be rewound before a playback starts.
 * SaveReplayFile and ReadReplayStream handle the three parts in the same order. Reading fills
 * temporaries first, so the caller's objects change only after the whole file has proved good.
 * During play, CheckReplaySaveKey picks one of the two global recordings and leaves the saving to
 * the main window.
 */
#include "app/scenes/replay.h"

#include <cstdio>

#include "app/scenes/file_lists.h"
#include "app/scenes/play_state.h"
#include "app/scenes/save_data.h"
#include "core/err_box.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/report.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "platform/fs.h"
#include "platform/input.h"
#include "platform/msg.h"

#ifndef VK_F1
#define VK_F1 0x70
#define VK_F2 0x71
#endif

const char *const g_szReplayExt = "rcdx_782";
const char *const g_szReplayFolder = "user_data\\rcdx\\";

cReplay g_Replay;
cReplay g_ReplayPrev;

cReplay::cReplay() {
  BuildFieldTable((int)kDataVersion);
  Clear();
}

// The seed is the one table field, in all versions; Load and Save handle the four lists themselves
// after the record body.
void cReplay::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nSeed);
}

void cReplay::Clear() {
  cRecord::Clear();
  m_ValueA.clear();
  m_ValueB.clear();
  m_RunA.clear();
  m_RunB.clear();
  RewindPlayback();
}

void cReplay::RewindPlayback() { m_nPosA = m_nPosB = m_nRunPosA = m_nRunPosB = 0; }

// The playback positions are not copied, so a caller that wants to play the result rewinds it, as
// ReadReplayStream does.
void cReplay::Assign(const cReplay &src) {
  m_nSeed = src.m_nSeed;
  m_ValueA = src.m_ValueA;
  m_ValueB = src.m_ValueB;
  m_RunA = src.m_RunA;
  m_RunB = src.m_RunB;
}

// A repeated word lengthens the last run, another word opens a new one: 4, 4, 4, 0 gives values
// {4, 0} and runs {3, 1}.
static void RecordChannel(cVector<uint16_t> &values, cVector<int32_t> &runs, uint16_t w) {
  if (!values.empty() && !runs.empty() && values.back() == w) {
    ++runs.back();
    return;
  }
  values.push_back(w);
  runs.push_back(1);
}

void cReplay::RecordFrame(uint16_t wA, uint16_t wB) {
  RecordChannel(m_ValueA, m_RunA, wA);
  RecordChannel(m_ValueB, m_RunB, wB);
}

// The caller must have checked pos against the list. A value with run 3 is returned three times:
// runPos goes to 1, then 2, and on reaching 3 falls back to 0 while pos moves to the next value.
static uint16_t PlayChannel(cVector<uint16_t> &values, cVector<int32_t> &runs, int32_t &pos, int32_t &runPos) {
  uint16_t w = values.At(pos);
  if (++runPos >= runs.At(pos)) {
    runPos = 0;
    ++pos;
  }
  return w;
}

int cReplay::PlayFrame(uint16_t out[2]) {
  // RecordFrame adds one frame to both channels, but Load checks each channel by itself, so the
  // two may differ in length and the shorter one ends the playback.
  if (m_nPosA >= (int)m_ValueA.size() || m_nPosB >= (int)m_ValueB.size()) return 1;
  out[0] = PlayChannel(m_ValueA, m_RunA, m_nPosA, m_nRunPosA);
  out[1] = PlayChannel(m_ValueB, m_RunB, m_nPosB, m_nRunPosB);
  return 0;
}

// PlayChannel reads runs with an index that was tested against values alone, so the two lists must
// be equally long.
static bool RunsSound(const cVector<uint16_t> &values, const cVector<int32_t> &runs) {
  if (values.size() != runs.size()) return false;
  for (int32_t r : runs)
    if (r < 1) return false;
  return true;
}

void cReplay::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  if (!LoadValueList(f, m_ValueA) || !LoadValueList(f, m_ValueB) || !LoadValueList(f, m_RunA) ||
      !LoadValueList(f, m_RunB))
    return;
  // Unsound lists stay in the object and just mark the file damaged; the caller has to test
  // Damaged() before using the recording.
  if (!RunsSound(m_ValueA, m_RunA) || !RunsSound(m_ValueB, m_RunB)) f.SetDamaged();
  RewindPlayback();
}

void cReplay::Save(cFile &f) {
  cRecord::Save(f);
  SaveValueList(f, m_ValueA);
  SaveValueList(f, m_ValueB);
  SaveValueList(f, m_RunA);
  SaveValueList(f, m_RunB);
}

bool cReplay::SaveReplayFile(const char *path, cStageData &stage, cStageData &snapshot, cSaveData &progress,
                             int *pErrno) {
  // The player named the file in the save dialog, which asked before replacing one.
  int nErrno = 0;
  // With a local to point at, the reports below can name the reason even when the caller did not
  // ask for it.
  if (!pErrno) pErrno = &nErrno;
  cFile *f = OpenSaveFile(path, true, pErrno);
  if (!f) {
    Report("the replay file %s could not be created (%s)", path, WriteErrorText(*pErrno));
    return false;
  }
  stage.SaveReplayImage(*f, snapshot);
  Save(*f);
  progress.Save(*f);
  // The writes above are not checked one by one; the result of closing decides whether the save
  // succeeded.
  if (!CloseFile(f, pErrno)) {
    Report("the replay file %s could not be written (%s)", path, WriteErrorText(*pErrno));
    return false;
  }
  return true;
}

bool cReplay::ReadReplayStream(cFile *f, cStageData &stage, cStageData &snapshot, cSaveData &progress) {
  // The version is kept here and put back after each part, so that the next part is read by the
  // file's own version whatever the previous load left in the global.
  const uint32_t v = g_FileVersion;
  cStageData tmpStage;
  cReplay tmpReplay;
  // Starting from a copy makes the assignment at the end harmless when the file has no progress to
  // read.
  cSaveData tmpProgress = progress;
  tmpStage.Load(*f);
  g_FileVersion = v;
  if (!f->Damaged()) tmpReplay.Load(*f);
  // Replays of 172 and before carry no play progress: it stays as it was.
  if (!f->Damaged() && v > 172) tmpProgress.Load(*f);
  g_FileVersion = v;
  bool ok = !f->Damaged() && tmpStage.HasHero();
  // The file is closed on success and failure alike, so callers must not touch f afterwards.
  CloseFile(f);
  if (!ok) return false;
  stage = tmpStage;
  snapshot.CopySettingsFrom(stage);
  snapshot.ClearPaletteAndPlaced();
  Assign(tmpReplay);
  RewindPlayback();
  progress = tmpProgress;
  return true;
}

bool cReplay::ReadReplayBytes(const std::vector<uint8_t> &bytes, cStageData &stage, cStageData &snapshot,
                              cSaveData &progress) {
  return ReadReplayStream(OpenLoadBytes(bytes), stage, snapshot, progress);
}

bool cReplay::LoadReplayFile(const char *path, cStageData &stage, cStageData &snapshot, cSaveData &progress,
                             FILEREAD *pState) {
  FILEREAD state;
  cFile *f = OpenUserFile(path, kMaxReplayFileBytes, state);
  if (f) {
    // The version has to be read now, because ReadReplayStream closes the file. It lets a failed
    // read of a newer file be told from damage.
    const bool bNewer = VersionWordState(f->FileVersion()) == FILEREAD_NEWER;
    if (!ReadReplayStream(f, stage, snapshot, progress)) state = bNewer ? FILEREAD_NEWER : FILEREAD_DAMAGED;
  }
  if (pState) *pState = state;
  if (state == FILEREAD_MISSING) Report("the replay file %s could not be opened", path);
  if (state != FILEREAD_OK) {
    ReportUnreadFile(path, state, "the replay was not loaded");
    return false;
  }
  stage.m_strPath = path;
  return true;
}

// ---- saving during play ----

void MakeReplayProposal(std::string &out, const std::string &stageKey, int bPart, int nPartX, int nPartY) {
  // Emptied first, so that each early return below leaves an empty proposal.
  out.clear();
  if (stageKey.empty()) return;
  std::string s = std::string(g_szReplayFolder) + stageKey.substr(FileNameOffset(stageKey.c_str()));
  MakeChallengeName(s, bPart, nPartX, nPartY);
  char base[MAX_PATH];
  // The 1 is for the dot. With the 8-character extension, s may have up to 250 characters: 250 + 1
  // + 8 = 259, which leaves room for the closing NUL in 260.
  if (s.size() + 1 + std::string(g_szReplayExt).size() >= MAX_PATH) {
    Report("the replay file name of %s is too long", stageKey.c_str());
    return;
  }
  std::snprintf(base, sizeof base, "%s", s.c_str());
  if (!ChangeExtension(base, s.c_str(), g_szReplayExt)) std::snprintf(base, sizeof base, "%s.%s", s.c_str(), g_szReplayExt);
  char name[MAX_PATH] = "";
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      if (!AddNumberSuffix(name, base, i, j)) {
        Report("the replay file name of %s is too long", stageKey.c_str());
        return;
      }
      // A name whose attributes cannot be read counts as free; the goto leaves both loops with
      // that name still in the buffer.
      if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) goto found;
    }
found:
  out = name + FileNameOffset(name);
}

static int s_nReplayKeyCoolDown = 0;

void ResetReplaySaveKey() { s_nReplayKeyCoolDown = 0; }

// The cool-down falls by one per call but is set back to 60 on each call that finds the key down
// and the recording empty. A held key therefore buzzes once, and the key must be up for 59 calls
// before the buzzer can sound again.
int CheckReplaySaveKey() {
  if (IsReplayPlayback() || !g_SystemData.m_bRecordReplay) return 0;
  if (s_nReplayKeyCoolDown > 0) --s_nReplayKeyCoolDown;
  int nParam;
  // The high bit means the key is down now; F1 wins when both are held.
  if (GetAsyncKeyState(VK_F1) & 0x8000)
    nParam = 0;
  else if (GetAsyncKeyState(VK_F2) & 0x8000)
    nParam = 1;
  else
    return 0;
  cReplay &rec = nParam == 0 ? g_Replay : g_ReplayPrev;
  if (rec.m_ValueA.empty()) {
    if (s_nReplayKeyCoolDown <= 0) PlaySystemSE(3);
    s_nReplayKeyCoolDown = 60;
    return 0;
  }
  PlaySystemSE(1);
  // The main window handles the request before SendMessage returns.
  SendMessageA(g_hMainWnd, WM_SAVE_REPLAY, (WPARAM)nParam, 0);
  return 1;
}
