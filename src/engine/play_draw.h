// What the play scene asks of the play-screen drawing: the surfaces of a
// stage, the passes of Draw and the drawers of charas, items and attacks.
// The drawing fills this at start-up; the defaults draw nothing, create no
// surface and end a death display at once, so play runs headless.
#pragma once

class cCharaBase;
class cChara;
class cHero;
class cItemObj;
class cAttackObj;

struct PLAYDRAW {
  // The play screen's surfaces and per-stage bitmaps (bFirst: entered from
  // another screen, else only the background layers); false when one fails.
  bool (*pfnCreateSurfaces)(int bFirst);
  void (*pfnReleaseSurfaces)();
  // Passes of Draw, in its order.
  void (*pfnBackLayers)(int bFront, int bFrozen);
  void (*pfnScreenColor)(int bFrozen);
  void (*pfnPictures)(int bFront, int bFrozen);
  void (*pfnBlocks)(int nLayer);
  void (*pfnHero)(cHero &hero, int bFrozen);
  void (*pfnChara)(cChara &chara, int bFrozen, int bEffectOnly);
  // One step of a death display; 1 when it has ended.
  int (*pfnDying)(cCharaBase &chara, int bFrozen);
  void (*pfnItem)(cItemObj &item, int bFrozen);
  void (*pfnAttack)(cAttackObj &attack, int bFrozen);
  // Range marks, sight, front pictures, effects, messages, screen effect,
  // status window, time, hint, palette animation and screen colour.
  void (*pfnOverlays)(int bFrozen, int bTimeWarn, int bHint);
  // The signs and menus of the states other than play.
  void (*pfnSign)(int nSign, int nFrame);
};

extern PLAYDRAW g_PlayDraw;
void ResetPlayDraw();
