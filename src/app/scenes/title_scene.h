// The title screen, scene 0: the title picture and the menu of System.dat's
// title entries (new game, continue with its slot list, challenge, free play,
// replay, options, quit), and the play mode each choice sets.
#pragma once

#include "app/scenes/scene.h"
#include "app/scenes/scene_surfaces.h"
#include "media/input/menu_cursor.h"

// Kinds of the title entries: an entry's index in System.dat's title menu.
enum { TITLE_NEWGAME = 0, TITLE_CONTINUE = 1, TITLE_CHALLENGE = 2, TITLE_FREE = 3, TITLE_REPLAY = 4,
       TITLE_OPTIONS = 5, TITLE_QUIT = 6, TITLE_ENTRIES = 7 };

// Top-left of the menu box (its x is moved in picture mode) and of the slot list.
extern SCENEPOS g_TitleMenuPos;
extern SCENEPOS g_ContinueListPos;

class cTitleScene : public cScene {
public:
  cTitleScene();
  ~cTitleScene() override;

  void Main() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  static void Menu(cScene *pScene);
  static void ContinueSlots(cScene *pScene);

  int m_nItemNum = 1;                // rows shown
  int m_nItem[TITLE_ENTRIES] = {};   // kind of each row
  int m_nTopRow = 0;                 // first slot shown in the continue list
  int m_nRows = 0;                   // rows of the continue list shown

  // Frames the menu picture is still drawn although nothing changed: a flip
  // shows the other buffer, so a change is drawn into both.
  int m_nRedraw = 0;

private:
  void OnMenu();
  void OnContinueSlots();
  void Choose(int nKind);
  void BuildMenuBox();
  void DrawMenuRows();
  void DrawTitleFrame();
  DDSURFACEDATA *MenuBox();
  MENUCURSOR m_Drawn = {-1, -1, -1, -1};  // the cursor as last drawn
};

cScene *NewTitleScene();

