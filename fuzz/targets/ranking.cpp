// A stage's ranking file (.rkg): read as a stage end reads it, a result entered in
// every genre, and written back.
#include "app/scenes/rankings.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("user_data/free/stage1.rkg") {
  (void)path;  // the reader finds the file at its own place
  cRanking ranking;
  if (!LoadRankingFile(ranking, 2, "data\\lvlx\\stage1.", 0, 0, 0)) return;
  for (int g = 0; g < (int)ranking.m_List.size(); ++g) {
    cRankingList &list = ranking.m_List.At(g);
    if (list.FindRank(12345) >= 0) list.AddEntry("abc", 12345);
  }
  cFile out({}, true);
  ranking.Save(out);
}
