#include "app/scenes/story_slots.h"

#include <algorithm>
#include <cstdio>

#include "app/scenes/play_state.h"
#include "app/scenes/unwritten_file.h"
#include "core/err_box.h"
#include "core/report.h"
#include "core/tables.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "platform/fs.h"

cVector<cSaveSlot> g_SaveSlots(kStorySlots);

cSaveSlot::cSaveSlot() { BuildFieldTable((int)kDataVersion); }

void cSaveSlot::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bUsed);
}

void cSaveSlot::SetDate(const cSaveData &sd) {
  m_bUsed = 1;
  m_Time = sd.m_Time;
}

void cSaveSlot::DrawDate(DDSURFACEDATA *surface, int x, int y) {
  if (!m_bUsed) return;
  g_Fonts[1].Printf(surface, x, y, "%04d/%02d/%02d %02d:%02d\n", m_Time.wYear, m_Time.wMonth, m_Time.wDay,
                    m_Time.wHour, m_Time.wMinute);
}

void MakeSlotFileName(std::string &out, int nSlot) {
  char buf[MAX_PATH];
  std::snprintf(buf, sizeof buf, "%s%02d.dat", g_PathTable[41], nSlot + 1);
  out = buf;
}

// Reads one save stream into a copy and commits it when the stream is sound.
static bool ReadSaveStream(cSaveData &sd, cFile *f) {
  cSaveData tmp = sd;
  tmp.Load(*f);
  bool ok = !f->Damaged();
  CloseFile(f);
  if (ok) sd = tmp;
  return ok;
}

int ReadSaveData(cSaveData &sd, const std::vector<uint8_t> &bytes) {
  return ReadSaveStream(sd, OpenLoadBytes(bytes)) ? 1 : -1;
}

int LoadSaveFile(cSaveData &sd, const char *path, FILEREAD *pState) {
  FILEREAD state = LoadUserRecord(sd, path, kMaxSaveFileBytes, "it was not loaded");
  if (pState) *pState = state;
  return state == FILEREAD_OK ? 1 : state == FILEREAD_MISSING ? 0 : -1;
}

// The head of a save in any file the editor makes: its fields, three short
// strings and the time. A file whose strings run longer is read further, a
// few times as far each time, never past what a save may hold.
static constexpr size_t kSlotHeadBytes = 16 << 10;

// Reads the time of the last save from the head of a slot file, without its
// lists, into head (whose other members take what the head holds): FILEREAD_OK
// with the time, else missing, newer or damaged.
static FILEREAD ReadSlotHead(const char *path, cSaveData &head) {
  FILE *fp = OpenFile(path, "rb");
  if (!fp) return FILEREAD_MISSING;
  std::vector<uint8_t> bytes;
  FILEREAD state = FILEREAD_DAMAGED;
  for (size_t nWant = kSlotHeadBytes;; nWant = std::min<size_t>(nWant * 4, kMaxSaveFileBytes)) {
    const size_t nHave = bytes.size();
    bytes.resize(nWant);
    bytes.resize(nHave + std::fread(bytes.data() + nHave, 1, nWant - nHave, fp));
    const bool bWhole = bytes.size() < nWant || nWant == kMaxSaveFileBytes;
    cFile *f = OpenLoadBytes(bytes);
    head.LoadHead(*f);
    state = StreamState(*f);
    // Only a head of a version we read can be cut short by the read: any other
    // is refused at its version word, however much more is read.
    const bool bOurVersion = VersionWordState(f->FileVersion()) == FILEREAD_OK;
    CloseFile(f);
    if (state != FILEREAD_DAMAGED || bWhole || !bOurVersion) break;
  }
  std::fclose(fp);
  return state;
}

void LoadSlotList(cVector<cSaveSlot> &list) {
  cSaveData head;  // one for all: a save's lists are large to make
  const SYSTEMTIME resetTime = head.m_Time;
  for (int i = 0; i < (int)list.size(); ++i) {
    cSaveSlot &slot = list.At(i);
    std::string path;
    MakeSlotFileName(path, i);
    slot.m_bUsed = 0;
    slot.m_Time = SYSTEMTIME{};
    const FILEREAD state = ReadSlotHead(path.c_str(), head);
    if (state == FILEREAD_MISSING) continue;
    // Whatever the file holds, the slot is not free: a damaged game is still
    // the player's, and continuing it tells them it cannot be read. A head that
    // does not read leaves the date of a reset save, so the row still shows
    // that a file is there, and not the date of the slot listed before it.
    slot.m_bUsed = 1;
    slot.m_Time = state == FILEREAD_OK ? head.m_Time : resetTime;
  }
}

void DrawSlotList(DDSURFACEDATA *surface, int x, int y, cVector<cSaveSlot> &list, int nTop, int nRows) {
  Font &font = g_Fonts[1];
  font.DrawBox(surface, x, y, 320, 16 * nRows);
  for (int i = 0; i < nRows; ++i) {
    int yi = y + 16 * i;
    if (i != nRows - 1) DDFillRect(surface, x, yi + 15, 320, 1, 240);
    if (list.empty() || nTop + i >= (int)list.size()) break;
    font.Printf(surface, x + 16, yi, "%d", nTop + i + 1);
    list.At(nTop + i).DrawDate(surface, x + 64, yi);
  }
}

// ---- cSaveData: the save files ----

bool cSaveData::SaveSlot(int nSlot) {
  if (nSlot < 0 || nSlot >= kStorySlots) {
    Report("story slot %d does not exist; nothing was saved", nSlot + 1);
    return false;
  }
  std::string path;
  MakeSlotFileName(path, nSlot);
  if (FileFromNewerVersion(path.c_str())) {
    ErrBoxF("%s", KeptFileText(path.c_str()).c_str());
    Report("%s comes from a newer version of the program; the slot keeps it and nothing was saved", path.c_str());
    return false;
  }
  SYSTEMTIME old = m_Time;
  GetLocalTime(&m_Time);
  int nErrno = 0;
  if (!SaveFile(path.c_str(), false, &nErrno)) {
    m_Time = old;
    ReportUnwrittenFile(path.c_str(), nErrno, "the slot keeps what it held");
    // Said on screen too, as a replay that was not saved is: a player who quit now
    // would lose the progress without knowing it.
    ErrBoxF("スロット %d の保存に失敗しました。\n%s: %s\nスロットの内容は変わっていません。", nSlot + 1, path.c_str(),
            WriteErrorText(nErrno));
    return false;
  }
  if (nSlot < (int)g_SaveSlots.size()) g_SaveSlots.At(nSlot).SetDate(*this);
  return true;
}

int cSaveData::LoadSlot(int nSlot) {
  if (nSlot < 0 || nSlot >= kStorySlots) return 0;
  std::string path;
  MakeSlotFileName(path, nSlot);
  FILEREAD state;
  if (LoadSaveFile(*this, path.c_str(), &state) != 1) {
    // The list shows every slot file as used: one that cannot be read is told
    // why; one removed since the list was read only sounds the refusal.
    if (state != FILEREAD_MISSING) ErrBoxF("%s", UnreadFileText(path.c_str(), state).c_str());
    return 0;
  }
  // A slot file copied from another slot must not autosave over that one.
  m_nSlot = nSlot;
  if (g_SystemData.m_bInfiniteLife.size() > 0 && g_SystemData.m_bInfiniteLife.At(0)) {
    m_nStartLife = m_nLife = kUnlimitedLives;
  } else if (m_nLife == kUnlimitedLives && g_SystemData.m_nStartLife.size() > 0) {
    m_nLife = g_SystemData.m_nStartLife.At(0);
  }
  return 1;
}

int cSaveData::LoadChallenge() {
  FILEREAD state;
  if (LoadSaveFile(*this, g_PathTable[42], &state) != 1) {
    // The challenge starts afresh; a file it cannot read and must not replace is told.
    if (state == FILEREAD_NEWER || state == FILEREAD_TOO_LARGE) ErrBoxF("%s", UnreadFileText(g_PathTable[42], state).c_str());
    return 0;
  }
  if (g_SystemData.m_bInfiniteLife.size() > 1 && g_SystemData.m_bInfiniteLife.At(1)) {
    m_nStartLife = m_nLife = kUnlimitedLives;
  } else if (m_nLife == kUnlimitedLives && g_SystemData.m_nStartLife.size() > 1) {
    m_nLife = g_SystemData.m_nStartLife.At(1);
  }
  return 1;
}

bool cSaveData::SaveChallenge() {
  if (FileFromNewerVersion(g_PathTable[42])) {
    ErrBoxF("%s", KeptFileText(g_PathTable[42]).c_str());
    Report("%s comes from a newer version of the program; it is kept and the challenge was not saved", g_PathTable[42]);
    return false;
  }
  const bool bFileThere = UserFileThere(g_PathTable[42]);
  int nErrno = 0;
  if (SaveFile(g_PathTable[42], false, &nErrno)) return true;
  ReportUnwrittenFile(g_PathTable[42], nErrno, "it keeps what it held");
  // Said on screen too, as a story save is: the clear would be lost at the next start.
  TellUnwrittenFile("チャレンジの記録の保存に失敗しました。", g_PathTable[42], nErrno, bFileThere);
  return false;
}
