// The world map, scene 1: the hero walks over the map's chips, stage points
// open the stage box, entering loads the stage for stage play, cancel opens
// the world-map menu. The life box, the stage's name and best score and its
// ranking preview are drawn over the map.
#pragma once

#include "app/scenes/scene.h"
#include "app/scenes/scene_surfaces.h"
#include "app/scenes/world_map_walk.h"
#include "media/input/menu_cursor.h"

// The stage box (its x is set each frame) and the ranking preview.
extern SCENEPOS g_StageBoxPos;
extern SCENEPOS g_RankingPanelPos;
// The stage file of the open stage box was loaded.
extern int g_bStageLoaded;
// The hero's walking picture: the second one from frame 41 to 79.
extern int g_nWalkFrame;

class cWorldMapScene : public cScene {
public:
  cWorldMapScene();
  ~cWorldMapScene() override;

  void Main() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  static void Walk(cScene *pScene);
  static void ConfirmStage(cScene *pScene);

  WORLDWALK m_Walk;              // view, point and entry under the hero, facing, last step
  MENUCURSOR m_LastCursor = {};  // the cell last prepared

private:
  void OnWalk();
  void OnConfirmStage();
  // The preview and genre buttons, shared by the walk and the stage box.
  void PreviewButtons(uint16_t wButtons);
  void OpenStageBox();
  void LeaveStageBox();
  void Prepare();
  void BuildMapSurface();
  void DrawMapFrame(int bStageInfo);
  void DrawHero();
  void DrawLifeBox();
  void DrawStageInfo();
  void DrawPreview();
  DDSURFACEDATA *Preview();
  // The view follows the hero; the map picture is composed again when it moved.
  void FollowHero();
  bool OnStageEntry() const;
};

cScene *NewWorldMapScene();
