/*
 * Holds the number of the pass under way and the pointer to the per-pass unit counters, and turns
 * a pass number into a readable name. The cWorkPass scopes of the header swap the number;
 * WorkPassName picks one of two name tables, split at WORKPASS_FIRSTCMD.
 */
#include "engine/work_pass.h"

#include <cstdio>

std::atomic<int> g_nWorkPass{WORKPASS_FRAME};
int64_t *g_pPassUnits = nullptr;

namespace {

// Indexed by the WORKPASS value, so the order must follow the enum up to WORKPASS_DRAW.
const char *const kPassNames[WORKPASS_FIRSTCMD] = {
    "the frame's own walks", "the sub-step's walks", "conditions", "turns", "flows fired", "flows built",
    "attack step", "hit pass", "contact", "clashes", "death pass", "items taken", "message set-up",
    "message refresh", "picture loads", "drawing",
};

const char *const kCmdNames[FLOWCMD_COUNT] = {
    "none", "wait", "straight move", "ground turn move", "circle move", "charge move", "homing move",
    "avoid-offscreen move", "cancel move", "change facing", "jump", "shot", "sword", "summon block",
    "summon chara", "summon item", "flow operation", "stage clear", "game wait", "message", "warp",
    "set target", "status operation", "status operation 2", "vanish", "get item", "change graphic",
    "change anime set", "run anime", "run effect", "run chara effect", "run screen effect", "show picture",
    "change screen color", "change back", "play sound", "play BGM", "run code", "arrange", "loop",
};

// "command N (name)" for each command kind, made once.
struct CMDPASSNAMES {
  char name[FLOWCMD_COUNT][48];
  CMDPASSNAMES() {
    for (int k = 0; k < FLOWCMD_COUNT; ++k) std::snprintf(name[k], sizeof name[k], "command %d (%s)", k, kCmdNames[k]);
  }
};

}  // namespace

const char *WorkPassName(int nPass) {
  // Built on the first call and kept for the program's life, so a returned pointer stays valid.
  static const CMDPASSNAMES s_Cmds;
  if (nPass >= 0 && nPass < WORKPASS_FIRSTCMD) return kPassNames[nPass];
  if (nPass >= WORKPASS_FIRSTCMD && nPass < WORKPASS_COUNT) return s_Cmds.name[nPass - WORKPASS_FIRSTCMD];
  return "?";
}
