// Replays: player 1's two input words of every play frame, run-length coded
// per word, with the random seed of the attempt; the replay file holds them
// with the stage image and the play progress at the start of the attempt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/record.h"
#include "core/user_file.h"
#include "platform/base.h"

class cStageData;
class cSaveData;

// Private messages of the main window that replays send (spelled as the main
// window spells them, so that both may be seen together).
#ifndef WM_OPEN_REPLAY
#define WM_OPEN_REPLAY (WM_USER + 3)
#endif
#ifndef WM_SAVE_REPLAY
#define WM_SAVE_REPLAY (WM_USER + 4)
#endif

// The extension of replay files: "rcdx_" and the data version.
extern const char *const g_szReplayExt;
// The folder the save dialog opens in.
extern const char *const g_szReplayFolder;

class cReplay : public cRecord {
public:
  int32_t m_nSeed = 0;
  cVector<uint16_t> m_ValueA;  // distinct successive values of the direction word
  cVector<uint16_t> m_ValueB;  // the same of the button word
  cVector<int32_t> m_RunA;     // frames each value of channel A lasts
  cVector<int32_t> m_RunB;
  int32_t m_nPosA = 0, m_nPosB = 0;        // playback: value index per channel
  int32_t m_nRunPosA = 0, m_nRunPosB = 0;  // frames played of the current value

  cReplay();
  void BuildFieldTable(int nVersion) override;
  // A recording whose runs and values disagree, or with a run below 1, is damage.
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  void Clear();
  void Assign(const cReplay &src);
  void RecordFrame(uint16_t wA, uint16_t wB);
  // The next frame's two words; 1 (and nothing given) once either channel ended.
  int PlayFrame(uint16_t out[2]);
  void RewindPlayback();

  // False when the file cannot be written (nothing is left half written), with the
  // system's reason in *pErrno when given (0 when it is not known).
  bool SaveReplayFile(const char *path, cStageData &stage, cStageData &snapshot, cSaveData &progress,
                      int *pErrno = nullptr);
  // Reads the whole file first; the stage, its snapshot, this recording and the
  // play progress change only when it is complete and sound (counts, runs, a
  // hero on the stage). False with a report line otherwise.
  // False when the file was not read, with a report line and the reason in *pState when given.
  bool LoadReplayFile(const char *path, cStageData &stage, cStageData &snapshot, cSaveData &progress,
                      FILEREAD *pState = nullptr);
  // The same over a whole file already in memory (version word first).
  bool ReadReplayBytes(const std::vector<uint8_t> &bytes, cStageData &stage, cStageData &snapshot,
                       cSaveData &progress);

private:
  bool ReadReplayStream(cFile *f, cStageData &stage, cStageData &snapshot, cSaveData &progress);
};

extern cReplay g_Replay;
extern cReplay g_ReplayPrev;

// The file name proposed for saving a replay of a stage key: the key's file
// name (with the part suffix of a world-map part) and the first free number
// _00 .. _88 before the extension (_88 when every one is taken); empty for an
// empty key.
void MakeReplayProposal(std::string &out, const std::string &stageKey, int bPart, int nPartX, int nPartY);

// F1 saves the current attempt, F2 the previous one, during play: 1 when a
// save was asked of the main window. An empty recording sounds the buzzer, at
// most once while the key stays held and then every 60 calls.
int CheckReplaySaveKey();
// Tests: the buzzer's cool-down back to 0.
void ResetReplaySaveKey();
