// What the result state draws of its own over the play screen.
#include "core/text.h"
#include "data/system_data.h"
#include "engine/play_scene.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"

void DrawSystemHint(int nText) {
  if (nText < 0 || nText >= (int)g_SystemData.m_strMessage.size()) return;
  const std::string &text = g_SystemData.m_strMessage.At(nText);
  // Before the graphics layer has a back buffer there is nothing to draw on.
  if (text.empty() || (!lpDTCon && !g_BackBuffer.lpDDHolder)) return;
  g_Fonts[1].Draw(&g_BackBuffer, 320 - GetCharCount(text.c_str()) * 8, 456, text.c_str(), 0);
}
