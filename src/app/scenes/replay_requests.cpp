/*
 * Passes the wish to open a replay to the main window, and runs the save dialog with a name
 * proposed from the stage key and the part held in g_SaveData.
 */
#include "app/scenes/replay_requests.h"

#include <cstdio>

#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "app/ui/file_dialog.h"
#include "media/gfx/dd.h"
#include "platform/window.h"

bool RequestOpenReplay() { return SendRequest(WM_OPEN_REPLAY, 0, 0, &g_RequestDone) != 0; }

bool SelectReplaySavePath(char *out, const std::string &stageKey) {
  std::string proposal;
  const cSaveData &sd = g_SaveData;
  MakeReplayProposal(proposal, stageKey, sd.m_bPart, sd.m_nPartX, sd.m_nPartY);
  std::snprintf(out, MAX_PATH, "%s", proposal.c_str());
  const std::string ext = g_szReplayExt;
  // The filter is two texts, each ending in a NUL, and an empty one.
  std::string filter = "ReplayFile ( *." + ext + " )";
  // The NUL is added as a character, since appending it as a text would add nothing.
  filter += '\0';
  filter += "*." + ext;
  filter += '\0';
  DDSetDialogMode(1);
  int chosen = SaveFileDialog(GetActiveWindow(), out, g_szReplayFolder,
                              g_SystemIni.English ? "Save replay file" : "リプレイファイルの保存", filter.c_str(),
                              ext.c_str(), 1);
  // Dialog mode is ended before the result is looked at, so cancelling ends it too.
  DDSetDialogMode(0);
  return chosen != 0;
}
