/*
 * Steps a screen through its table of state functions, indexed by m_nState, and wraps the palette
 * fades.
 */
#include "app/scenes/scene.h"

#include "app/scenes/game.h"
#include "media/gfx/dd.h"

cScene::cScene() : m_StateFunc{StateFadeIn, StateLeave} {}
cScene::~cScene() = default;

void cScene::StateFadeIn(cScene *pScene) { pScene->FadeIn(); }
void cScene::StateLeave(cScene *pScene) { pScene->FadeOut(); }

void cScene::Step() {
  if (m_nState == -1) {
    Init();
    m_nState = 0;
  }
  if (m_nState >= 0 && m_nState < (int)m_StateFunc.size()) m_StateFunc[(size_t)m_nState](this);
}

void cScene::Leave(int nScene) {
  g_Game.m_nNextScene = nScene;
  // The last entry is taken as the leave state, so a screen that fills its own table must end it
  // with StateLeave.
  m_nState = (int)m_StateFunc.size() - 1;
}

bool SceneFadeInStep() {
  return DDFadeIn(g_ScreenPalette, 0, 255, 0, 0, 0, g_Game.m_nFadeSpeed, g_Palette, 0);
}

bool SceneFadeOutStep() {
  return DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, g_Game.m_nFadeSpeed, g_Palette, 0);
}
