// The result panel after a stage clear, drawn where the play scene draws it, on
// the synthetic glyphs: its width and its value column follow the labels' cells.
#include <string>

#include "app/scenes/play_state.h"
#include "app/scenes/rankings.h"
#include "screen_fixture.h"

namespace {

class ResultPanel : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_PlayStateLink.pfnTestPlay = [] { return 1; };  // every genre the stage switches on is shown
    g_SaveData.m_nStageScore = 100;
    g_SaveData.m_nResultTime = 114;
    g_SaveData.m_nResultClearTime = 12345;
    g_SaveData.m_nResultHp = 3;
    g_SaveData.m_nResultSp = 0;
  }
  ScopedValue<PLAYSTATELINK> m_Link{g_PlayStateLink};
  ScopedValue<cVector<std::string>> m_Messages{g_SystemData.m_strMessage};
  ScopedValue<cVector<int32_t>> m_Genres{g_StageData.m_RankGenres};
};

constexpr int kX = 336, kY = 224;  // where the result state draws it
constexpr int kBack = 7, kFrame = 240, kText = 241;

TEST_F(ResultPanel, WidthAndValueColumnCountTheLabelsInCells) {
  const struct {
    const char *name;
    const char *labels[5];  // system messages 5..9, UTF-8
    int genres[5];          // the stage's genre switches
    int nCells;             // the longest first line of a shown label, in cells
    int nValue;             // the widest shown value, in cells
  } rows[] = {
      {"the demo's labels, every genre", {u8"スコア", u8"残り時間", u8"クリア時間", u8"残りＨＰ", u8"残りＳＰ"}, {1, 1, 1, 1, 1}, 5, 8},
      {"the default labels, every genre", {u8"スコア", u8"残り時間", u8"クリア時間", u8"残りHP", u8"残りSP"}, {1, 1, 1, 1, 1}, 5, 8},
      {"one-byte labels, a cell a byte", {"Score", "Time", "Clear", "HP", "SP"}, {1, 1, 1, 1, 1}, 5, 8},
      {"only the first line of a label", {u8"スコア\nです", u8"残り時間", u8"クリア時間", u8"残りHP", u8"残りSP"}, {1, 0, 0, 0, 0}, 3, 3},
      {"the score and the HP", {u8"スコア", u8"残り時間", u8"クリア時間", u8"残りＨＰ", u8"残りＳＰ"}, {1, 0, 0, 1, 0}, 4, 3},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    g_SystemData.m_strMessage.resize(29);
    for (int i = 0; i < 5; ++i) g_SystemData.m_strMessage.At(5 + i) = UTF8ToSJIS(row.labels[i]);
    g_StageData.m_RankGenres.assign(row.genres, row.genres + 5);
    DDFill(&g_BackBuffer, kBack);
    const int places[5] = {-1, -1, -1, -1, -1};
    DrawResultPanel(&g_BackBuffer, kX, kY, places);

    const int w = (row.nValue + row.nCells + 3) * 16;
    ASSERT_LT(kX + w, 640) << "the panel runs past the right edge";
    // The frame lies just right of the box; beyond it the screen is untouched.
    EXPECT_EQ(Pixel(&g_BackBuffer, kX + w, kY + 8), Dev(kFrame));
    EXPECT_EQ(Pixel(&g_BackBuffer, kX + w + 1, kY + 8), Dev(kBack));
    for (int x = kX + w + 1; x < 640; x += 7) ASSERT_EQ(Pixel(&g_BackBuffer, x, kY + 8), Dev(kBack)) << x;
    // The first line's value: its first digit in the cell after the label column and a blank cell.
    const int vx = kX + 32 + 16 * row.nCells;
    EXPECT_EQ(Pixel(&g_BackBuffer, vx + 4, kY + 6), Dev(kText));
    EXPECT_NE(Pixel(&g_BackBuffer, vx - 8, kY + 6), Dev(kText));
  }
}

}  // namespace
