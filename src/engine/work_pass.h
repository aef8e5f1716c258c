// The kinds of pass a play frame's work falls into, for the price check: each
// pass keeps the units it paid and the thread time it took in the frame, so
// that a walk priced wrong is found where it runs, not hidden in a frame of
// fairly priced work. The pass under way is a plain number set by a scope
// (nested scopes put the outer pass back); every unit of work paid while the
// check is on is counted to it.
#pragma once

#include <atomic>
#include <cstdint>

#include "flow/flow_labels.h"

enum WORKPASS {
  // The frame's own walks (its charas' frame flags, the input, the time) and
  // whatever runs outside the passes below.
  WORKPASS_FRAME,
  // The sub-step's walks of the lists: activation, the charas' and items'
  // lives and invincibility, the walk to the charas whose turns come, out of
  // area, and the charas freed there.
  WORKPASS_WALKS,
  // Conditions tested: appear conditions of charas and items, the flows'.
  WORKPASS_CONDITIONS,
  // The charas' and the hero's turns: moves through the blocks and the block
  // charas, the turns' own steps (their commands are passes of their own).
  WORKPASS_TURNS,
  // Flows looked at for a trigger, and started.
  WORKPASS_FIRING,
  // Runtime flows built, copied and freed when a chara's flows change or a
  // chara is built.
  WORKPASS_FLOWSBUILT,
  WORKPASS_ATTACKSTEP,
  WORKPASS_HITS,
  WORKPASS_CONTACT,
  WORKPASS_CLASHES,
  WORKPASS_DEATHS,
  // Items picked up and their commands (an item's flow change; its other
  // commands count to their command kinds).
  WORKPASS_ITEMS,
  // The drawing's own work: a message made (its text measured and drawn into
  // its surface), a message's shown values refreshed, a picture loaded, and
  // the rest of the frame's drawing.
  WORKPASS_MSGSETUP,
  WORKPASS_MSGREFRESH,
  WORKPASS_PICTURELOAD,
  WORKPASS_DRAW,
  // A command's step and its work, one pass for each command kind.
  WORKPASS_FIRSTCMD,
  WORKPASS_COUNT = WORKPASS_FIRSTCMD + FLOWCMD_COUNT
};

// The pass's name, as the check's line gives it ("command 19 (message)" for a
// command kind).
const char *WorkPassName(int nPass);

// The pass under way: read by the check's sampling and its watch, which may
// interrupt the playing thread or run beside it.
extern std::atomic<int> g_nWorkPass;
// The units each pass paid in the frame under way while the check is on, else
// null (SpendFrameWork and SpendCmdStep add to it).
extern int64_t *g_pPassUnits;

// Sets the pass under way for its life and puts the outer one back after.
class cWorkPass {
public:
  explicit cWorkPass(int nPass) : m_nOuter(g_nWorkPass.load(std::memory_order_relaxed)) {
    g_nWorkPass.store(nPass, std::memory_order_relaxed);
  }
  ~cWorkPass() { g_nWorkPass.store(m_nOuter, std::memory_order_relaxed); }
  cWorkPass(const cWorkPass &) = delete;
  cWorkPass &operator=(const cWorkPass &) = delete;

private:
  int m_nOuter;
};

// The pass of a command of kind k (a flow command's kind; out of range: the frame's).
inline int CmdWorkPass(int k) { return k >= 0 && k < FLOWCMD_COUNT ? WORKPASS_FIRSTCMD + k : WORKPASS_FRAME; }
