/*
 * Turns joystick and keyboard state into a direction word and a button word, then derives timing
 * from them. Poll and PollConfig are alternatives chosen by g_KeyConfig.bUseConfig, and the one
 * that does not apply returns 0 and leaves the words alone. PushHistory and UpdateKeyLogs record
 * the current words as runs of frames. ApplyRepeat and TriggerButtons clear bits in those same
 * words, so whether they run before or after the recording decides if raw or filtered input is
 * stored.
 */
#include "media/input/input.h"

#include <cstring>

#include "media/input/key_config.h"
#include "platform/input.h"

cVector<cInput> g_Inputs(1);

namespace {

const int32_t kMaxFrames = 0x7FFFFFFF;
// Direction bits are 1 left, 2 right, 4 up and 8 down. Each entry is one exact combination, so 5
// is left with up and 10 is right with down.
const uint16_t kDirLogValues[INPUT_DIR_LOGS - 1] = {0, 1, 2, 4, 8, 5, 9, 6, 10};
const int kButtonKeys[8] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};

void AddFrame(int32_t &n) {
  // Run lengths stop at the maximum instead of overflowing into negative counts.
  if (n < kMaxFrames) ++n;
}

// The high bit means the key is down now; the other bits of the result are ignored.
bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// A run of 0 frames marks an unused entry, which WalkLogUsed relies on.
cKeyLog EmptyLog() { return cKeyLog(INPUT_LOG_RUNS, KEYRUN{0, 0}); }

// The 4-bit pair of a direction word passes on the frame it changes, then after
// the delay, then every interval.
void RepeatPair(uint16_t &dir, uint16_t prev, uint16_t bits, uint32_t &count, uint32_t delay, uint32_t interval) {
  // With a delay of 20 and an interval of 5, a held direction passes on the frame it changes, is
  // masked for counts 1 to 19, then passes at 20, 25 and 30. An interval of 0 lets every frame
  // through once the delay is reached, so the initial 0 and 0 filter nothing.
  if ((dir & bits) != (prev & bits)) {
    count = 0;
    return;
  }
  ++count;
  bool bDue = count >= delay && (interval == 0 || count % interval == 0);
  if (!bDue) dir &= (uint16_t)~bits;
}

} // namespace

cInput::cInput()
    : m_wDir(0), m_wButton(0), m_wDirHist(0), m_nDirNum(5), m_nRepeatH(0), m_nRepeatV(0), m_nRepeatDelay(0),
      m_nRepeatInterval(0), m_bButtonLatch(0), m_bJoyOK(0), m_nJoyRetry(0) {
  std::memset(m_History, 0, sizeof m_History);
  m_nHistoryPos[0] = m_nHistoryPos[1] = 0;
  m_DirLog.assign(INPUT_DIR_LOGS, EmptyLog());
  m_ButtonLog.assign(INPUT_BUTTON_LOGS, EmptyLog());
  CountLogUsed();
  // With zero masks no joystick button registers in Poll until masks are set, for example by
  // SetDefaultJoyButtons.
  std::memset(m_wJoyButtonMask, 0, sizeof m_wJoyButtonMask);
}

void cInput::SetDefaultJoyButtons() {
  for (int j = 0; j < 8; ++j) m_wJoyButtonMask[j] = (uint16_t)(1 << j);
}

void cInput::SetRepeat(uint32_t delay, uint32_t interval) {
  m_nRepeatDelay = delay;
  m_nRepeatInterval = interval;
}

// Bit 1 of sources takes input from the joystick and bit 2 from the keyboard.
int cInput::Poll(unsigned id, int sources, int n) {
  if (g_KeyConfig.bUseConfig) return 0;

  // Joystick first; an absent one is asked again only after 2n frames.
  bool bJoyDir = false, bJoyButtons = false;
  if (m_bJoyOK || m_nJoyRetry <= 0) {
    JOYINFOEX ji{};
    ji.dwSize = sizeof ji;
    ji.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
    if (joyGetPosEx(id, &ji) != JOYERR_NOERROR) {
      m_bJoyOK = 0;
      // With n = 60 the next 120 calls merely count down, and the one after asks the joystick
      // again.
      m_nJoyRetry = 2 * n;
    } else {
      m_bJoyOK = 1;
      if (sources & 1) {
        m_nDirNum = 5;
        m_wDir = 0;
        // Positions from 10001 to 55534 count as centred. The number starts at 5, with 1 for left
        // and 3 for up taken off, so left with up gives 1 and right with down gives 9.
        if (ji.dwXpos <= 10000) m_wDir = 1, m_nDirNum = 4;
        else if (ji.dwXpos >= 55535) m_wDir = 2, m_nDirNum = 6;
        if (ji.dwYpos <= 10000) m_wDir |= 4, m_nDirNum -= 3;
        else if (ji.dwYpos >= 55535) m_wDir |= 8, m_nDirNum += 3;
        m_wButton = 0;
        for (int j = 0; j < 8; ++j)
          if (ji.dwButtons & m_wJoyButtonMask[j]) m_wButton |= (uint16_t)(1 << j);
        bJoyDir = m_nDirNum != 5;
        bJoyButtons = m_wButton != 0;
      }
    }
  } else {
    --m_nJoyRetry;
  }
  if (!(sources & 2)) return 1;

  // Keyboard, for whatever the joystick did not give.
  if (!bJoyDir) {
    m_nDirNum = 5;
    m_wDir = 0;
    // Opposite keys held together set both bits while the number cancels out to 5.
    if (KeyDown(VK_LEFT)) m_wDir |= 1, m_nDirNum -= 1;
    if (KeyDown(VK_RIGHT)) m_wDir |= 2, m_nDirNum += 1;
    if (KeyDown(VK_UP)) m_wDir |= 4, m_nDirNum -= 3;
    if (KeyDown(VK_DOWN)) m_wDir |= 8, m_nDirNum += 3;
  }
  if (!bJoyButtons) {
    m_wButton = 0;
    for (int j = 0; j < 8; ++j)
      if (KeyDown(kButtonKeys[j])) m_wButton |= (uint16_t)(1 << j);
  }
  return 1;
}

int cInput::TestJoyAxis(const JOYINFOEX &state, int code) {
  switch (code) {
  case JOYCODE_LEFT: return state.dwXpos <= 10000;
  case JOYCODE_RIGHT: return state.dwXpos >= 55535;
  case JOYCODE_UP: return state.dwYpos <= 10000;
  case JOYCODE_DOWN: return state.dwYpos >= 55535;
  default: return 0;
  }
}

int cInput::PollConfig(int players, int n) {
  if (!g_KeyConfig.bUseConfig) return 0;

  // Every configured joystick, under one flag and one retry counter.
  JOYINFOEX joy[KEYCONFIG_MAX_JOYSTICKS] = {};
  bool bRead[KEYCONFIG_MAX_JOYSTICKS] = {};
  int nJoy = g_KeyConfig.nJoyCount;
  if (nJoy < 0) nJoy = 0;
  if (nJoy > KEYCONFIG_MAX_JOYSTICKS) nJoy = KEYCONFIG_MAX_JOYSTICKS;
  if (m_bJoyOK || m_nJoyRetry <= 0) {
    // One failed read clears the shared flag and pauses the reading of all joysticks. During the
    // pause bRead stays false, so joystick binds count as released.
    m_bJoyOK = 1;
    for (int id = 0; id < nJoy; ++id) {
      joy[id].dwSize = sizeof joy[id];
      joy[id].dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
      bRead[id] = joyGetPosEx((unsigned)id, &joy[id]) == JOYERR_NOERROR;
      if (!bRead[id]) {
        m_bJoyOK = 0;
        m_nJoyRetry = 2 * n;
      }
    }
  } else {
    --m_nJoyRetry;
  }

  auto pressed = [&](const KEYBIND &b) -> bool {
    if (b.nDevice == KEYBIND_KEYBOARD) return KeyDown((uint16_t)b.nCode);
    if (b.nDevice < 0 || b.nDevice >= nJoy || !bRead[b.nDevice]) return false;
    const JOYINFOEX &s = joy[b.nDevice];
    // The same code is tried as an axis direction and as a button mask.
    return TestJoyAxis(s, (uint16_t)b.nCode) || (s.dwButtons & (uint16_t)b.nCode) != 0;
  };

  // Only the first player's block lies wholly inside the record.
  if (players > 1) players = 1;
  for (int p = 0; p < players; ++p) {
    const KEYBIND *bind = g_KeyConfig.Bind;
    m_nDirNum = 5;
    m_wDir = 0;
    m_wButton = 0;
    // Left wins over right and up over down, so opposite bits are not set together here.
    if (pressed(bind[0])) m_wDir |= 1, m_nDirNum -= 1;
    else if (pressed(bind[1])) m_wDir |= 2, m_nDirNum += 1;
    if (pressed(bind[2])) m_wDir |= 4, m_nDirNum -= 3;
    else if (pressed(bind[3])) m_wDir |= 8, m_nDirNum += 3;
    int count = g_KeyConfig.nBindCount;
    if (count > KEYCONFIG_BINDS) count = KEYCONFIG_BINDS;
    // The first four binds are directions and the rest are buttons: a count of 10 fills button
    // bits 0 to 5.
    for (int j = 0; j + 4 < count; ++j)
      if (pressed(bind[4 + j])) m_wButton |= (uint16_t)(1 << j);
  }
  return 1;
}

// Computed from the current m_wDir, so it follows ApplyRepeat's masking, which leaves m_nDirNum
// untouched.
int cInput::GetDirNum() const {
  int code = 5;
  if (m_wDir & 1) code = 4;
  else if (m_wDir & 2) code = 6;
  if (m_wDir & 4) code -= 3;
  else if (m_wDir & 8) code += 3;
  return code;
}

void cInput::Reset() {
  m_wDir = 0;
  m_nDirNum = 5;
}

void cInput::ClearButtons() { m_wButton = 0; }

void cInput::ClearHistory() {
  std::memset(m_History, 0, sizeof m_History);
  m_nHistoryPos[0] = m_nHistoryPos[1] = 0;
}

// Meant to run once per frame: an unchanged word lengthens the newest run, a changed one starts a
// run in the next ring slot and overwrites the oldest.
void cInput::PushHistory() {
  const uint16_t words[2] = {m_wDir, m_wButton};
  for (int ch = 0; ch < 2; ++ch) {
    INPUTRUN &cur = m_History[ch][m_nHistoryPos[ch]];
    if (cur.wWord == (int16_t)words[ch]) {
      AddFrame(cur.nFrames);
      continue;
    }
    m_nHistoryPos[ch] = (m_nHistoryPos[ch] + 1) % INPUT_HISTORY_RUNS;
    m_History[ch][m_nHistoryPos[ch]] = INPUTRUN{(int16_t)words[ch], 1};
  }
}

int cInput::GetHistory(int channel, int n) {
  if (channel < 0 || channel > 1) return 0;
  int pos = m_nHistoryPos[channel];
  // Counting starts at one, so n = 0 is the newest frame. If the newest run lasts 3 frames and the
  // one before it 5, n = 4 gives k = 5, less 3 leaves 2, which falls in the older run.
  int64_t k = (int64_t)n + 1;
  for (int i = 0; i < INPUT_HISTORY_RUNS; ++i) {
    const INPUTRUN &run = m_History[channel][pos];
    if (k > run.nFrames) {
      k -= run.nFrames;
      pos = (pos + INPUT_HISTORY_RUNS - 1) % INPUT_HISTORY_RUNS;
    }
  }
  return (uint16_t)m_History[channel][pos].wWord;
}

void cInput::ResetKeyLogs() {
  for (int i = 0; i < (int)m_DirLog.size(); ++i) m_DirLog.At(i) = EmptyLog();
  for (int i = 0; i < (int)m_ButtonLog.size(); ++i) m_ButtonLog.At(i) = EmptyLog();
  CountLogUsed();
}

int cInput::WalkLogUsed(int nKey) const {
  // Keys are numbered through both sets, direction logs first and button logs after them.
  const cKeyLog &log = nKey < INPUT_DIR_LOGS ? m_DirLog.At(nKey) : m_ButtonLog.At(nKey - INPUT_DIR_LOGS);
  int n = (int)log.size();
  while (n > 0 && log.At(n - 1).nFrames == 0) --n;
  return n;
}

void cInput::CountLogUsed() {
  for (int k = 0; k < INPUT_DIR_LOGS + INPUT_BUTTON_LOGS; ++k) m_nLogUsed[k] = WalkLogUsed(k);
}

void cInput::LogKey(cKeyLog &log, uint16_t word, uint16_t value, int bBit) {
  // With bBit set, one shared bit is enough; otherwise the whole word has to match.
  int32_t state = bBit ? (word & value) != 0 : word == value;
  if (log.empty()) return;
  if (log.At(0).bPressed != state) {
    // The newest run is at the front, and dropping the last one keeps the log at a fixed length.
    log.insert(log.begin(), KEYRUN{state, 1});
    log.pop_back();
  } else {
    AddFrame(log.At(0).nFrames);
  }
}

void cInput::UpdateKeyLogs() {
  for (int i = 0; i < INPUT_DIR_LOGS - 1; ++i) LogKey(m_DirLog.At(i), m_wDir, kDirLogValues[i], 0);
  // Testing against 15 logs whether any direction is held; the button log below with value 0
  // tracks frames without buttons.
  LogKey(m_DirLog.At(INPUT_DIR_LOGS - 1), m_wDir, 15, 1);
  LogKey(m_ButtonLog.At(0), m_wButton, 0, 0);
  for (int j = 0; j < 8; ++j) LogKey(m_ButtonLog.At(j + 1), m_wButton, (uint16_t)(1 << j), 1);
  CountLogUsed();
}

void cInput::ApplyRepeat() {
  uint16_t prev = m_wDirHist & 0x0F;
  // The unfiltered word must be stored before RepeatPair clears bits, or the next frame would see
  // a change that did not happen. Horizontal and vertical have separate counters, so a change in
  // one does not restart the other.
  m_wDirHist = (uint16_t)((m_wDirHist << 4) | m_wDir);
  RepeatPair(m_wDir, prev, 0x3, m_nRepeatH, m_nRepeatDelay, m_nRepeatInterval);
  RepeatPair(m_wDir, prev, 0xC, m_nRepeatV, m_nRepeatDelay, m_nRepeatInterval);
}

// Lets a press through for one frame: a button held for three frames reads 1, 0, 0. A mask of 0
// means all eight buttons, and buttons outside the mask are left alone.
void cInput::TriggerButtons(uint16_t mask) {
  const uint16_t considered = mask ? (uint16_t)(mask & 0xFF) : 0xFF;
  const uint16_t b = m_wButton;
  for (int j = 0; j < 8; ++j) {
    uint16_t bit = (uint16_t)(1 << j);
    if (!(considered & bit)) continue;
    if (m_bButtonLatch && (b & bit)) m_wButton &= (uint16_t)~bit;
    if ((m_wButton & bit) && !m_bButtonLatch) {
      m_bButtonLatch = 1;
      return;
    }
  }
  // The latch is shared, so it opens again only when none of the considered buttons is held; a
  // second button pressed meanwhile is suppressed.
  if (b & considered) m_wButton &= (uint16_t)~considered;
  else m_bButtonLatch = 0;
}
