// What the display commands ask of the play screen: the message, effect and
// picture displays (handed out as opaque handles and removed by the same
// handle), the chara and screen effects, the screen colour, and the hold that
// runs the nested frame loop until a held display ends. The play-screen
// drawing fills it at start-up; the defaults show nothing and hold for no frame.
#pragma once

#include <string>

class cCharaBase;
class cEdFlowCmd;

// A message display as メッセージ makes it: the command's parameters, its text,
// the chara it follows, its time in displayed frames and whether it opens quietly.
struct MESSAGESPEC {
  const cEdFlowCmd *pCmd;
  const std::string *pText;
  cCharaBase *pFollow;
  int nFrames;
  int bQuiet;
};

struct FLOWDISPLAY {
  // Messages. Show: a new display appended, or put in the place of pReplace
  // (reusing its surface when bSameSize); returns its handle.
  void *(*pfnFindMessage)(int nId);
  int (*pfnMessageSameSize)(void *pMsg, const std::string &text, int bExpandCodes);
  void *(*pfnShowMessage)(const MESSAGESPEC &spec, void *pReplace, int bSameSize);
  // The empty display of a game wait, for nFrames displayed frames.
  void *(*pfnShowWaitMessage)(int nFrames);
  void (*pfnRemoveMessage)(void *pMsg);
  // Effects: all running ones removed, or one started.
  void (*pfnClearEffects)();
  void (*pfnAddEffect)(int nEffect, int x, int y, int w, int h, int bHold);
  // Pictures. Load: the bitmap of Picture row n into a new surface, its size
  // out; null when it cannot be loaded. Reuse: pOld itself, its size out, when
  // its surface already holds the bitmap that Load would give it; else null.
  // Place: the loaded (or reused) picture shown, in the place of pReplace when
  // given.
  void (*pfnRemoveAllPictures)();
  void *(*pfnFindPicture)(int nId);
  void *(*pfnLoadPicture)(int nPicture, int nScale, int &w, int &h);
  void *(*pfnReusePicture)(void *pOld, int nPicture, int nScale, int &w, int &h);
  void (*pfnPlacePicture)(void *pPicture, const cEdFlowCmd &cmd, int x, int y, int w, int h, int nFrames,
                          void *pReplace);
  void (*pfnRemovePicture)(void *pPicture);
  // Chara and screen effects; the screen one returns whether an effect runs afterwards.
  void (*pfnStartCharaEffect)(cCharaBase &chara, int nEffect, int nMode, int bLoop);
  int (*pfnStartScrEffect)(int nEffect, int nMode, int bLoop);
  void (*pfnVirtualBackBufferOff)();
  void (*pfnSetScreenColor)(const cEdFlowCmd &cmd);
  // Runs the nested frame loop with the play scene's wait state and returns
  // when it has ended (bPostApp: the message hold's WM_APP start signal).
  void (*pfnHold)(int bPostApp);
  // The extra-life icon of the stage-end tally over player 1, for nFrames
  // displayed frames; removed with pfnRemoveMessage.
  void *(*pfnShowLifeIcon)(int nFrames);
};

extern FLOWDISPLAY g_FlowDisplay;
// Puts back every default (tests restore the seam with it).
void ResetFlowDisplay();

// Where an effect or a picture of size w x h goes by position mode (screen
// centre, the chara's centre, the hero's centre, screen or stage coordinates).
void CalcEffectPos(int &x, int &y, int w, int h, cCharaBase *pChara, int nMode, int bx, int by, int dx, int dy);
