// The numbers of the status window: the name or the icon before the value,
// and the dash that stands for unlimited lives.
#include "data/system_data.h"
#include "display_world.h"
#include "engine/play_shell.h"
#include "test_support.h"

namespace {

struct NUMBERCASE {
  const char *name;
  int nItem, bIcon, nValue;
  const char *shown;  // the text after the icon, or with the name "L" before it
};

const NUMBERCASE kNumberCases[] = {
    {"lives as a number", 4, 0, 3, "L3"},
    {"unlimited lives as a dash", 4, 0, 999999, "L-"},
    {"unlimited lives with the icon", 4, 1, 999999, "-"},
    {"total score with the icon", 0, 1, 1250, "1250"},
    {"a stage score of 999999 stays a number", 1, 0, 999999, "L999999"},
};

class StatusWindow : public DisplayWorld {
protected:
  ScopedValue<cVector<cStatusItem>> m_Items{g_SystemData.m_StatusItem};
};

TEST_F(StatusWindow, NumbersByItem) {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  ScopedValue<PLAYSAVE> keep(*save);
  for (const NUMBERCASE &c : kNumberCases) {
    SCOPED_TRACE(c.name);
    g_SystemData.m_StatusItem.assign(5, cStatusItem());
    cStatusItem &item = g_SystemData.m_StatusItem.At(c.nItem);
    item.m_bShow = 1;
    item.m_bIcon = c.bIcon;
    item.m_strName = "L";
    item.m_nValueCells = 3;
    save->nScore = 0;
    save->nStageScore = c.nItem == 4 ? 0 : c.nValue;
    save->nLives = c.nItem == 4 ? c.nValue : 3;
    // One item 64 wide: it starts at (638 - 64) / 2.
    const int x = 287;
    ResetPictures();
    if (c.bIcon) DDBlt(&m_Ref, x, 3, 16, 16, &g_Surfaces[49], c.nItem == 4 ? 64 : 16 * c.nItem, 32, 1);
    g_Fonts[1].Printf(&m_Ref, c.bIcon ? x + 16 : x, 3, "%s", c.shown);
    scene().DrawStatusWindow(&g_BackBuffer);
    EXPECT_EQ(BackDiffers(), -1);
  }
}

}  // namespace
