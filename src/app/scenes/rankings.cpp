/*
 * Keeps a stage's rankings, one list per genre, and carries them between file, memory and screen.
 * A ranking record nests its lists and each list nests its entries, and Load and Save walk the
 * same levels in the same order. The genre number is the shared key: it picks the list, its sort
 * direction, its label among the system messages and whether values are drawn as times. The
 * drawing half also reads the save data's results and asks the play state link for language, mode
 * and test play.
 */
#include "app/scenes/rankings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/scenes/play_state.h"
#include "app/scenes/save_data.h"
#include "app/scenes/unwritten_file.h"
#include "core/paths.h"
#include "core/report.h"
#include "core/tables.h"
#include "core/text.h"
#include "core/user_file.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"

cRanking g_Ranking;

// Which genres rank the higher value first: score, time left, clear time, HP, SP.
static const int32_t g_GenreHigherFirst[kRankingGenres] = {1, 1, 0, 1, 1};

// ---- records ----

cRankingEntry::cRankingEntry() { BuildFieldTable((int)kDataVersion); }

// The version argument is ignored, so the same three fields are registered for whatever version is
// being read.
void cRankingEntry::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bValid);
  AddField(&m_nValue);
  AddString(&m_strName);
}

cRankingList::cRankingList() {
  BuildFieldTable((int)kDataVersion);
  SetDefault();
}

void cRankingList::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bHigherFirst);
}

// The places exist from the start, because AddEntry drops one entry for each it inserts and a list
// without places would take none.
void cRankingList::SetDefault() {
  Clear();
  m_Entry.resize(kRankingPlaces);
}

void cRankingList::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  // The places are as many as the file holds.
  LoadRecordList(f, m_Entry);
}

void cRankingList::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Entry);
}

// Returns a place counted from 0, or -1 when the value does not make the list. The comparison is
// strict, so a tie ranks below the entry already there: in a higher-first list of 500, 300, 300
// and a free place, a new 300 gets place 3. The search stops at the first free place, which relies
// on the filled ones standing together at the top.
int cRankingList::FindRank(int nValue) {
  for (int i = 0; i < (int)m_Entry.size(); ++i) {
    cRankingEntry &e = m_Entry.At(i);
    if (!e.m_bValid) return i;
    if (m_bHigherFirst ? e.m_nValue < nValue : e.m_nValue > nValue) return i;
  }
  return -1;
}

void cRankingList::AddEntry(const std::string &name, int nValue) {
  int p = FindRank(nValue);
  if (p < 0) return;
  cRankingEntry e;
  e.m_bValid = 1;
  e.m_strName = name;
  e.m_nValue = nValue;
  // Inserting before removing the last keeps the number of places, whatever the file held; the
  // lowest entry or a free place falls out.
  m_Entry.insert(m_Entry.begin() + p, e);
  m_Entry.pop_back();
}

cRanking::cRanking() {
  BuildFieldTable((int)kDataVersion);
  SetDefault();
}

void cRanking::BuildFieldTable(int) { ClearTables(); }

// Clearing first makes resize build new lists, each with its blank places, instead of keeping old
// entries. The direction is set here because a list's own default does not choose one.
void cRanking::SetDefault() {
  m_List.clear();
  m_List.resize(kRankingGenres);
  for (int g = 0; g < kRankingGenres; ++g) m_List.At(g).m_bHigherFirst = g_GenreHigherFirst[g];
}

// A list body is at least a field block of one value, a string count and an entry count.
static constexpr size_t kMinRankingListBytes = 16;

void cRanking::Load(cFile &f) {
  // The version is taken before the nested loads run, so the test below does not depend on what
  // they leave in the global.
  const uint32_t v = g_FileVersion;
  cRecord::Load(f);
  if (f.Damaged()) return;
  if (!LoadRecordList(f, m_List, kMinRankingListBytes)) return;
  // Files of 180 and before held fewer genres: they are brought to five, the
  // two newest ranking the higher value first. Later files keep their lists.
  if (v <= 180) {
    // Added lists come with blank places but no direction of their own, hence the next line for
    // genres 3 and 4.
    m_List.resize(kRankingGenres);
    m_List.At(3).m_bHigherFirst = m_List.At(4).m_bHigherFirst = 1;
  }
}

void cRanking::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_List);
}

// ---- files ----

bool MakeRankingPath(std::string &out, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY) {
  // Only modes 0 to 2 have a folder, at path table rows 38 to 40. On failure the caller's string
  // stays untouched.
  if (nMode < 0 || nMode > 2) return false;
  // Only the file-name part of the key: the file stays in the mode's folder.
  std::string name = stageKey.substr(FileNameOffset(stageKey.c_str()));
  if (nMode == 0) MakeChallengeName(name, bPart, nPartX, nPartY);
  std::string path = std::string(g_PathTable[38 + nMode]) + name + g_ExtTable[3];
  // MAX_PATH counts the terminating null, so a path of exactly that length is already too long.
  if (path.size() >= MAX_PATH) {
    Report("the ranking file name of %s is too long; the stage keeps no ranking", stageKey.c_str());
    return false;
  }
  out = path;
  return true;
}

// Reads one ranking stream and gives its lists to the ranking when it is sound.
static bool ReadRankingStream(cRanking &ranking, cFile *f) {
  // Loading goes into a temporary, so a damaged stream leaves the caller's lists as they were. The
  // damage flag has to be read before the stream is closed.
  cRanking tmp;
  tmp.Load(*f);
  bool ok = !f->Damaged();
  CloseFile(f);
  if (ok) ranking.m_List = tmp.m_List;
  return ok;
}

bool ReadRankingBytes(cRanking &ranking, const std::vector<uint8_t> &bytes) {
  return ReadRankingStream(ranking, OpenLoadBytes(bytes));
}

bool LoadRankingFile(cRanking &ranking, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY) {
  std::string path;
  if (MakeRankingPath(path, nMode, stageKey, bPart, nPartX, nPartY) &&
      LoadUserRecord(ranking, path.c_str(), kMaxRankingFileBytes, "the stage's ranking starts empty") == FILEREAD_OK)
    return true;
  // Reached when no path can be made as well as when the read fails, so entries of the stage
  // loaded before never remain.
  ranking.SetDefault();
  return false;
}

bool SaveRankingFile(cRanking &ranking, int nMode, const std::string &stageKey, int bPart, int nPartX, int nPartY) {
  std::string path;
  if (!MakeRankingPath(path, nMode, stageKey, bPart, nPartX, nPartY)) return false;
  // Asked before the save attempt, so the message can tell whether a file existed beforehand.
  const bool bFileThere = UserFileThere(path.c_str());
  int nErrno = 0;
  if (ranking.SaveFile(path.c_str(), false, &nErrno)) return true;
  ReportUnwrittenFile(path.c_str(), nErrno, "it keeps what it held");
  // Said on screen too: the entry just registered would be lost without a word.
  TellUnwrittenFile("ランキングの保存に失敗しました。", path.c_str(), nErrno, bFileThere);
  return false;
}

// ---- texts ----

void IntToText(std::string &out, int nValue, int nWidth, int bZeroFill, int bPlusSign) {
  // Negating as unsigned also handles the smallest int, whose magnitude does not fit in an int.
  uint32_t m = nValue < 0 ? 0u - (uint32_t)nValue : (uint32_t)nValue;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", m);
  std::string s = digits;
  // The width covers digits only, the sign comes on top: -5 at width 3 gives "-005" with zero fill
  // and "-  5" without.
  if (nWidth > (int)s.size()) s.insert(0, (size_t)(nWidth - (int)s.size()), '0');
  // The last digit is left out of the blanking, so 0 still shows as one digit.
  if (!bZeroFill)
    for (size_t i = 0; i + 1 < s.size() && s[i] == '0'; ++i) s[i] = ' ';
  if (nValue < 0)
    s = "-" + s;
  else if (bPlusSign)
    s = "+" + s;
  out = s;
}

// Takes hundredths of a second: 12345 gives 2 minutes, 3 seconds and 45 hundredths, "02:03.45".
// Those eight characters are the fixed width the drawing code uses for genre 2.
void TimeToText(std::string &out, int t) {
  std::string mm, ss, hh;
  IntToText(mm, t / 6000, 2, 1, 0);
  IntToText(ss, t / 100 % 60, 2, 1, 0);
  IntToText(hh, t % 100, 2, 1, 0);
  StrFormat(out, "%s:%s.%s", mm.c_str(), ss.c_str(), hh.c_str());
}

// ---- drawing ----

static const char *GenreText(int nGenre) {
  // Genres 0 to 4 take their labels from messages 5 to 9.
  int n = 5 + nGenre;
  if (n < 0 || n >= (int)g_SystemData.m_strMessage.size()) return "";
  return g_SystemData.m_strMessage.At(n).c_str();
}

static const char *MessageText(int n) {
  return n < (int)g_SystemData.m_strMessage.size() ? g_SystemData.m_strMessage.At(n).c_str() : "";
}

static void DrawMarker(DDSURFACEDATA *surface, int x, int y) { DDBlt(surface, x, y, 16, 16, &g_Surfaces[49], 16, 48, 1); }

void cRankingList::Draw(DDSURFACEDATA *surface, int x, int y, int nGenre, int nMark) {
  Font &font = g_Fonts[1];
  font.DrawBox(surface, x + 1, y + 1, 270, 350);
  font.Printf(surface, x, y, IsEnglish() ? "Ranking     %s" : "ランキング    %s", GenreText(nGenre));
  // The first place sets the column width for all the rows.
  int w = nGenre == 2 ? 8 : (m_Entry.empty() ? 1 : CountDigits(m_Entry.At(0).m_nValue));
  for (int i = 0; i < (int)m_Entry.size(); ++i) {
    cRankingEntry &e = m_Entry.At(i);
    if (!e.m_bValid) continue;
    int yi = y + 16 * (i + 1);
    font.Printf(surface, x + 16, yi, "%d", i + 1);
    // A name is letters, never the symbol pictures lower-case letters stand for.
    const int bSymbol = font.m_bSymbol;
    // The font is shared, so its symbol setting is put back right after the name.
    font.m_bSymbol = 0;
    font.Printf(surface, x + 64, yi, "%s", e.m_strName.c_str());
    font.m_bSymbol = bSymbol;
    if (nGenre == 2) {
      std::string t;
      TimeToText(t, e.m_nValue);
      font.Printf(surface, x + 144, yi, "%s", t.c_str());
    } else {
      char buf[16];
      // With w at 5, a three-digit value starts at x + 176 and a five-digit one at x + 144, and
      // both end in the column at x + 208.
      int len = std::snprintf(buf, sizeof buf, "%d", e.m_nValue);
      // The last digit stands in the column x + (w + 8) × 16.
      font.Printf(surface, x + (w + 9 - len) * 16, yi, "%s", buf);
    }
  }
  if (g_SystemData.m_RankingConfig.size() > (size_t)CurrentPlayMode() && CurrentPlayMode() >= 0 &&
      g_SystemData.GetRankingGenreNum(CurrentPlayMode()) > 1) {
    // Centred on x + 136, the middle of the box, with half of a 16-pixel cell per character; row
    // 22 lies just below the box.
    const char *hint = MessageText(25);
    font.Printf(surface, x + 136 - GetCharCount(hint) * 8, y + 16 * 22, "%s", hint);
  }
  // The mark is a place counted from 0, and the added row skips the heading.
  if (nMark >= 0 && nMark < (int)m_Entry.size()) DrawMarker(surface, x, y + 16 * (nMark + 1));
}

void cRanking::Draw(DDSURFACEDATA *surface, int x, int y, int nGenre, int nMark) {
  if (nGenre < 0 || nGenre >= (int)m_List.size()) return;
  m_List.At(nGenre).Draw(surface, x, y, nGenre, nMark);
}

// The stage must enable the genre in any case. Test play then skips the mode's own configuration,
// which otherwise has to enable it too.
static bool GenreShown(int g) {
  if (g >= (int)g_StageData.m_RankGenres.size() || !g_StageData.m_RankGenres.At(g)) return false;
  if (IsTestPlay()) return true;
  int mode = CurrentPlayMode();
  if (mode < 0 || mode >= (int)g_SystemData.m_RankingConfig.size()) return false;
  const cVector<uint8_t> &genre = g_SystemData.m_RankingConfig.At(mode).m_byGenre;
  return g < (int)genre.size() && genre.At(g);
}

// Works in passes, since the box must be sized from all shown genres and drawn before the text
// that lies on it. Hidden genres keep line -1 and take no row, so the rest close up.
void DrawResultPanel(DDSURFACEDATA *surface, int x, int y, const int *pNewPlace) {
  const int values[kRankingGenres] = {g_SaveData.m_nStageScore, g_SaveData.m_nResultTime,
                                      g_SaveData.m_nResultClearTime, g_SaveData.m_nResultHp, g_SaveData.m_nResultSp};
  int line[kRankingGenres];
  int nLines = 0, L = 0, W = 1;
  for (int g = 0; g < kRankingGenres; ++g) {
    line[g] = -1;
    if (!GenreShown(g)) continue;
    line[g] = nLines++;
    // The label column is as wide as the longest first line in font cells: a
    // two-byte character takes one cell like a one-byte one, so counting bytes
    // would double a Japanese label's column and push the panel off the screen.
    const char *text = GenreText(g);
    const char *lf = std::strchr(text, '\n');
    int len = GetCharCount(std::string(text, lf ? (size_t)(lf - text) : std::strlen(text)).c_str());
    if (len > L) L = len;
    int digits = g == 2 ? 8 : CountDigits(values[g]);
    if (digits > W) W = digits;
  }
  if (nLines == 0) return;
  Font &font = g_Fonts[1];
  // The three extra cells are the marker column, the gap before the value and a right margin. With
  // L at 4 and W at 8 the box is 240 wide and values run from x + 96 to x + 224.
  font.DrawBox(surface, x, y, (W + L + 3) * 16, 16 * nLines);
  for (int g = 0; g < kRankingGenres; ++g) {
    if (line[g] < 0) continue;
    int yi = y + 16 * line[g];
    font.Printf(surface, x + 16, yi, "%s", GenreText(g));
    if (g == 2) {
      std::string t;
      TimeToText(t, values[g]);
      font.Printf(surface, x + 32 + 16 * L, yi, "%s", t.c_str());
    } else {
      font.Printf(surface, x + 32 + 16 * L, yi, "%d", values[g]);
    }
  }
  // A null pNewPlace means no markers; otherwise -1 stands for a genre without a new place.
  for (int g = 0; g < kRankingGenres; ++g)
    if (pNewPlace && pNewPlace[g] != -1 && line[g] >= 0) DrawMarker(surface, x, y + 16 * line[g]);
}
