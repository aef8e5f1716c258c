// The base of the six screens: a state number and a table of state functions that
// begins with the shared fade-in state and ends with the shared leave state.
#pragma once

#include <vector>

class cScene;
typedef void (*STATEFUNC)(cScene *pScene);

class cScene {
public:
  cScene();
  virtual ~cScene();
  cScene(const cScene &) = delete;
  cScene &operator=(const cScene &) = delete;

  // Once per frame. The base runs the protocol: Init on the first frame, then the
  // state function of m_nState; a screen's own Main prepares its input and calls Step.
  virtual void Main() { Step(); }
  virtual void Init() {}
  // State 0: draw and step DDFadeIn with g_Game.m_nFadeSpeed; done: m_nState = 1.
  virtual void FadeIn() {}
  // The last state: step DDFadeOut; done: g_Game.m_nPrevScene = the own number,
  // g_Game.m_nScene = g_Game.m_nNextScene.
  virtual void FadeOut() {}

  static void StateFadeIn(cScene *pScene);
  static void StateLeave(cScene *pScene);

  // Init when the scene has not begun (m_nState -1), then the current state.
  void Step();
  // Leaves the screen: the dispatcher changes to nScene once FadeOut is done.
  void Leave(int nScene);

  int m_nState = -1;  // -1: not begun
  int m_nSubStep = 0;
  // {StateFadeIn, the scene's own states..., StateLeave}.
  std::vector<STATEFUNC> m_StateFunc;
};

// One fade step of the whole screen palette toward black at the dispatcher's fade
// speed; true on the step that ends it.
bool SceneFadeInStep();
bool SceneFadeOutStep();
