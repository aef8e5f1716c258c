/*
 * Makes simple placeholder screens from one class, set up with a scene number, a text and the
 * scene that each of two buttons leads to. A screen fades in, then redraws itself every frame
 * while it watches for new button presses. Leave starts the fade-out, and when that ends the next
 * scene's number is handed to g_Game.
 */
#include "app/scenes/stub_scenes.h"

#include <string>

#include "app/scenes/game.h"
#include "app/shell/shell_hooks.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"

namespace {

// The title screen's pictures of the fixed surface table, the window picture last.
const int kTitleSurfaces[] = {47, 48, 49, 45};

class cStubScene : public cScene {
public:
  // A target of -1 means that the button leads nowhere.
  cStubScene(int nScene, const char *text, int nOnButton1, int nOnButton2)
      : m_nScene(nScene), m_strText(text), m_nOnButton1(nOnButton1), m_nOnButton2(nOnButton2) {
    m_StateFunc = {StateFadeIn, StateShow, StateLeave};
  }

  void Init() override {
    if (m_nScene == SCENE_TITLE) DDCreateSurfaces(g_Surfaces, kTitleSurfaces, 4);
    m_wPrevButton = 0xFFFF;  // a button held on entry is not a press
  }
  void FadeIn() override {
    Draw();
    if (SceneFadeInStep()) m_nState = 1;
  }
  void FadeOut() override {
    Draw();
    // Drawing goes on until the last fade step; only then does m_nScene change, so the dispatcher
    // keeps this screen during the fade.
    if (!SceneFadeOutStep()) return;
    DDFill(&g_BackBuffer, 16);
    g_Game.m_nPrevScene = m_nScene;
    g_Game.m_nScene = g_Game.m_nNextScene;
  }

private:
  static void StateShow(cScene *pScene) {
    auto *s = static_cast<cStubScene *>(pScene);
    s->Draw();
    uint16_t buttons = g_Inputs.empty() ? 0 : g_Inputs.At(0).m_wButton;
    // Only bits that were up in the previous frame count: with button 1 held (1) and button 2
    // added (3), pressed is 3 & ~1 = 2.
    uint16_t pressed = buttons & (uint16_t)~s->m_wPrevButton;
    s->m_wPrevButton = buttons;
    if ((pressed & 1) && s->m_nOnButton1 >= 0) s->Leave(s->m_nOnButton1);
    // When both buttons go down in one frame, this later Leave overwrites the target of the first.
    if ((pressed & 2) && s->m_nOnButton2 >= 0) s->Leave(s->m_nOnButton2);
  }

  void Draw() {
    DDSURFACEDATA *back = &g_BackBuffer;
    DDFill(back, 1);
    if (m_nScene == SCENE_TITLE) {
      DDBlt(back, 0, 0, 640, 480, &g_Surfaces[kTitleSurfaces[0]], 0, 0, 0);
      int size[2];
      g_Fonts[2].GetTextSize(size, g_SystemData.m_strTitle.c_str());
      // Centred on the 640-pixel screen: a title 200 pixels wide starts at x 220.
      g_Fonts[2].Printf(back, (640 - size[0]) / 2, 40, "%s", g_SystemData.m_strTitle.c_str());
    }
    // The path is added to a copy, since adding it to m_strText would make the text grow every
    // frame.
    std::string text = m_strText;
    if (m_nScene == SCENE_PLAY && g_szStubStagePath[0]) text += std::string("\n") + g_szStubStagePath;
    g_Fonts[1].PrintfBox(back, 10000, 360, 0, 0, "%s", text.c_str());
  }

  int m_nScene;
  std::string m_strText;
  int m_nOnButton1, m_nOnButton2;
  uint16_t m_wPrevButton = 0;
};

}  // namespace

cScene *NewStubTitleScene() {
  return new cStubScene(SCENE_TITLE, "ボタン1：ステージ　Esc：終了\nButton 1: stage  Esc: quit", SCENE_PLAY, -1);
}
cScene *NewStubWorldMapScene() { return new cStubScene(SCENE_WORLDMAP, "ワールドマップ\nWorld map", SCENE_TITLE, SCENE_TITLE); }
cScene *NewStubMapMenuScene() { return new cStubScene(SCENE_MAPMENU, "メニュー\nMenu", SCENE_WORLDMAP, SCENE_WORLDMAP); }
cScene *NewStubChallengeScene() { return new cStubScene(SCENE_CHALLENGE, "チャレンジ\nChallenge", SCENE_TITLE, SCENE_TITLE); }
cScene *NewStubPlayScene() {
  return new cStubScene(SCENE_PLAY, "ステージ（ボタン2：タイトル）\nStage play (button 2: title)", -1, SCENE_TITLE);
}
cScene *NewStubOptionScene() { return new cStubScene(SCENE_OPTION, "オプション\nOptions", SCENE_TITLE, SCENE_TITLE); }
