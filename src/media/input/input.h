// One player's input: direction and button words polled once a frame from the
// keyboard and joystick, with their histories, per-key logs, key repeat and
// a once-per-press button filter.
#pragma once

#include <cstdint>

#include "core/containers.h"

#define INPUT_HISTORY_RUNS 32
#define INPUT_LOG_RUNS 32
#define INPUT_DIR_LOGS 10
#define INPUT_BUTTON_LOGS 9

struct INPUTRUN {
  int16_t wWord;
  int32_t nFrames;
};

struct KEYRUN {
  int32_t bPressed;
  int32_t nFrames;
};

typedef cVector<KEYRUN> cKeyLog; // exactly 32 runs, newest first

struct JOYINFOEX;

class cInput {
public:
  cInput();

  void SetDefaultJoyButtons();
  void SetRepeat(uint32_t delay, uint32_t interval);
  int Poll(unsigned id, int sources, int n);
  int PollConfig(int players, int n);
  static int TestJoyAxis(const JOYINFOEX &state, int code);
  int GetDirNum() const;
  void Reset();
  void ClearButtons();
  void ClearHistory();
  void PushHistory();
  int GetHistory(int channel, int n);
  void ResetKeyLogs();
  void UpdateKeyLogs();
  void LogKey(cKeyLog &log, uint16_t word, uint16_t value, int bBit);
  void ApplyRepeat();
  void TriggerButtons(uint16_t mask);

  uint16_t m_wDir;
  uint16_t m_wButton;
  uint16_t m_wDirHist;
  INPUTRUN m_History[2][INPUT_HISTORY_RUNS];
  int32_t m_nHistoryPos[2];
  cVector<cKeyLog> m_DirLog;
  cVector<cKeyLog> m_ButtonLog;
  // Each key log's entries before its tail of empty entries (0 frames), the
  // direction logs first: counted again whenever the logs change, so that a
  // walk of a log need not read its empty tail entry by entry.
  int32_t m_nLogUsed[INPUT_DIR_LOGS + INPUT_BUTTON_LOGS];
  void CountLogUsed();
  // The count for one log, by a walk of it.
  int WalkLogUsed(int nKey) const;
  int32_t m_nDirNum;
  uint32_t m_nRepeatH, m_nRepeatV;
  uint32_t m_nRepeatDelay, m_nRepeatInterval;
  int32_t m_bButtonLatch;
  uint16_t m_wJoyButtonMask[8];
  int32_t m_bJoyOK;
  int32_t m_nJoyRetry;
};

// One element: player 1.
extern cVector<cInput> g_Inputs;
