// The world-map menu (scene 2), the challenge select (scene 3) and the options
// screen (scene 5).
#pragma once

#include <cstdint>

#include "app/scenes/option_data.h"
#include "app/scenes/scene.h"

class cInput;
struct DDSURFACEDATA;

class cMapMenuScene : public cScene {
public:
  cMapMenuScene();
  ~cMapMenuScene() override;
  void Main() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  static void Menu(cScene *pScene);
  static void SaveSlots(cScene *pScene);
  static void AutoSave(cScene *pScene);
  static void BackToMap(cScene *pScene);
  static void ConfirmTitle(cScene *pScene);

  int m_nItemNum = 0;
  int m_nItem[4] = {};
  int m_nTopRow = 0;
  int m_nRows = 0;

private:
  void DrawBackground();
  void SaveToSlot(int nSlot);
};

// A screen drawn whole into one off-screen 640 × 480 panel, redrawn when
// something changes and shown every frame.
class cPanelScene : public cScene {
public:
  ~cPanelScene() override;
  void Main() override;
  void FadeIn() override;

protected:
  explicit cPanelScene(uint16_t wButtonMask) : m_wButtonMask(wButtonMask) {}
  // The pictures and the panel; what cannot be made closes the program.
  void CreatePictures();
  void DrawFrame();
  virtual void DrawPanel() = 0;
  static DDSURFACEDATA *Panel();

  uint16_t m_wButtonMask;
};

class cChallengeScene : public cPanelScene {
public:
  cChallengeScene();
  void Init() override;
  void FadeOut() override;

  static void StageList(cScene *pScene);

  int m_nTopRow = 0;
  int m_nStageNum = 0;
  int m_nRows = 0;

private:
  void Count();
  void DrawPanel() override;
  void Decide();
};

class cOptionScene : public cPanelScene {
public:
  cOptionScene();
  void Init() override;
  void FadeOut() override;

  static void OptionList(cScene *pScene);

  int m_nItemNum = 0;
  int m_nItem[6] = {};
  int m_nEditKind = 0;
  int m_nSavedValue = 0;
  int32_t *m_pValue = nullptr;
  int m_nMin = 0;
  int m_nMax = 0;
  cOptionData m_Entered;  // the options as the screen found them

private:
  void DrawPanel() override;
  void ChooseRow(const cInput &input);
  void EditValue(const cInput &input);
  void ApplyValue();
};

cScene *NewMapMenuScene();
cScene *NewChallengeScene();
cScene *NewOptionScene();

// Puts the screens' functions into the shell's seams (start-up).
void LinkMenuScreens();
