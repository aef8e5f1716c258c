// The save files of the play progress: the 99 story slots, Challenge.dat, and
// the slot list that the continue list and the world-map menu show.
#pragma once

#include <string>
#include <vector>

#include "app/scenes/save_data.h"
#include "core/containers.h"
#include "core/record.h"
#include "core/user_file.h"

struct DDSURFACEDATA;

class cSaveSlot : public cRecord {
public:
  int32_t m_bUsed = 0;
  SYSTEMTIME m_Time = {};  // not stored: taken from the slot file

  cSaveSlot();
  void BuildFieldTable(int nVersion) override;
  void SetDate(const cSaveData &sd);
  void DrawDate(DDSURFACEDATA *surface, int x, int y);
};

extern cVector<cSaveSlot> g_SaveSlots;

// user_data\story\Story01.dat for slot 0 .. Story99.dat for slot 98.
void MakeSlotFileName(std::string &out, int nSlot);
// Reads the used flag and date of every slot from the head of its file: every
// file there is used and shows a date, its own when the head reads, else that
// of a reset save (a newer program's file, or one damaged before its date).
void LoadSlotList(cVector<cSaveSlot> &list);
void DrawSlotList(DDSURFACEDATA *surface, int x, int y, cVector<cSaveSlot> &list, int nTop, int nRows);

// Reads a save file into a copy of sd and gives the copy back only when the
// whole file was read: 1 read, 0 missing, -1 not read (damaged, too large, of a
// newer program: with a report line, and the reason in *pState when given).
int LoadSaveFile(cSaveData &sd, const char *path, FILEREAD *pState = nullptr);
// The same over a whole file already in memory (version word first): 1 or -1.
int ReadSaveData(cSaveData &sd, const std::vector<uint8_t> &bytes);
