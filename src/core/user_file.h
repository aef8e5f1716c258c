// Reading the player's own files (options, saves, rankings, replays, Boot.dat,
// Window.dat): a file is read only when its size fits what its format can hold,
// and one from a newer program is told apart from a damaged one and never
// written over unless the player asked for it.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

// How reading a user file went.
enum FILEREAD {
  FILEREAD_OK,
  FILEREAD_MISSING,    // no such file, or it cannot be opened
  FILEREAD_TOO_LARGE,  // larger than its format can hold: not read at all
  FILEREAD_NEWER,      // written by a newer program (version word above ours, within kMaxNewerVersion)
  FILEREAD_DAMAGED,    // short, a count or length it cannot hold, or a version word no program wrote
};

// The highest version word taken for a newer program's file. The versions our
// records know run from below 50 to ours, some 740 over the kit's whole life:
// a thousand above ours is further than it has ever moved. A word beyond that
// was never written as a version (random bytes fill it with any of four
// billion values, nearly all far above): the file is damaged, not newer.
constexpr uint32_t kMaxNewerVersion = kDataVersion + 1000;
// What a version word says of its file: FILEREAD_OK for ours or an older one,
// FILEREAD_NEWER for a newer program's, FILEREAD_DAMAGED beyond kMaxNewerVersion.
FILEREAD VersionWordState(uint32_t nVersion);

// Opens a user file for reading when it is at most nMaxBytes long; otherwise
// null with the reason, without reading a byte of it.
cFile *OpenUserFile(const char *path, uint64_t nMaxBytes, FILEREAD &state);
// What a stream that has been read says of its file: sound, or refused as one
// of a newer program, or damaged.
FILEREAD StreamState(const cFile &f);

// The version word of the file at a path when it is one of a newer program;
// false for a missing, short or current file, and for one whose version word
// is damage (beyond kMaxNewerVersion).
bool FileFromNewerVersion(const char *path, uint32_t *pVersion = nullptr);

// The report line of a user file that was not read; what tells what the
// program does instead ("the options keep their values").
void ReportUnreadFile(const char *path, FILEREAD state, const char *what);
// The system's reason for a failed write, for a report line: "No space left on
// device" for ENOSPC; for 0, that the reason is not known.
const char *WriteErrorText(int nErrno);
// The report line of a user file that could not be written, with the system's
// reason (nErrno, as the file layer gave it); what tells what is kept instead
// ("it keeps what it held").
void ReportUnwrittenFile(const char *path, int nErrno, const char *what);
// The text of the box that tells the player why a file they chose was not
// read (Shift-JIS).
std::string UnreadFileText(const char *path, FILEREAD state);
// The text of the box that tells the player why a file was not written over.
std::string KeptFileText(const char *path);

// The largest file each user file's format can hold, in bytes.
constexpr uint64_t kMaxStringBytes = 4 + kMaxSavedString + 1;  // length word, characters, NUL
// Option.dat: version, four fields, one string.
constexpr uint64_t kMaxOptionFileBytes = 4 + (4 + 4 * 4) + (4 + kMaxStringBytes);
// Boot.dat: version, two fields, no strings.
constexpr uint64_t kMaxBootFileBytes = 4 + (4 + 2 * 4) + 4;
// Window.dat: version, five fields, no strings.
constexpr uint64_t kMaxWindowFileBytes = 4 + (4 + 5 * 4) + 4;
// A ranking file: five lists of twenty places with names as long as a string
// may be (an entry is two fields and one string).
constexpr uint64_t kMaxRankingEntryBytes = (4 + 2 * 4) + (4 + kMaxStringBytes);
constexpr uint64_t kMaxRankingListBytes = (4 + 4) + 4 + 4 + 20 * kMaxRankingEntryBytes;
constexpr uint64_t kMaxRankingFileBytes = 4 + 8 + 4 + 5 * kMaxRankingListBytes;
// A save (story slot, Challenge.dat) holds the hero's whole definition with
// its flows and a record per cleared stage; a replay holds a whole stage and
// the input of every frame. Neither has a fixed bound: these are far beyond
// any the editor makes, and far below what would stall the start.
constexpr uint64_t kMaxSaveFileBytes = 64ull << 20;
constexpr uint64_t kMaxReplayFileBytes = 256ull << 20;

// Reads a user file into a copy of rec (fields a file lacks keep rec's values)
// and gives the copy to rec only when the whole file was read; a file that was
// not read gets its report line. The reason is returned.
template <class R>
FILEREAD LoadUserRecord(R &rec, const char *path, uint64_t nMaxBytes, const char *what) {
  FILEREAD state;
  cFile *f = OpenUserFile(path, nMaxBytes, state);
  if (f) {
    R tmp = rec;
    tmp.Load(*f);
    state = StreamState(*f);
    CloseFile(f);
    if (state == FILEREAD_OK) rec = tmp;
  }
  ReportUnreadFile(path, state, what);
  return state;
}
