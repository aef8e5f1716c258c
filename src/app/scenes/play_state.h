// What the save data, rankings and replays read of the scene dispatcher and of
// start-up. The dispatcher and game initialisation own these values and point
// the link at them when they start; until then a story game is assumed, with
// no test play, no replay playing back, Japanese texts and no rankings.
#pragma once

struct PLAYSTATELINK {
  int (*pfnPlayMode)();        // 0 story, 1 challenge, 2 free play, 3 replay chosen
  int (*pfnReplayPlayback)();  // 1 while a loaded replay is being played back
  int (*pfnTestPlay)();        // 1 when the stage came from the command line or FreeStage
  int (*pfnEnglish)();         // System.ini's English switch
  int (*pfnRanking)();         // the chosen play mode keeps rankings
};

extern PLAYSTATELINK g_PlayStateLink;

inline int CurrentPlayMode() { return g_PlayStateLink.pfnPlayMode(); }
inline int IsReplayPlayback() { return g_PlayStateLink.pfnReplayPlayback(); }
inline int IsTestPlay() { return g_PlayStateLink.pfnTestPlay(); }
inline int IsEnglish() { return g_PlayStateLink.pfnEnglish(); }
inline int IsRankingOn() { return g_PlayStateLink.pfnRanking(); }
