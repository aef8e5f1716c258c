// The play screen's display items as the drawing passes and stage set-up
// reach them: pictures, effects, messages and the screen effect of
// g_PlayScene, and the filling of the flows' display seam.
#pragma once

struct DDSURFACEDATA;

// The picture pass: every picture of the given plane drawn; ended ones go
// with their surfaces.
void DrawPictures(DDSURFACEDATA *pDst, int bFront, int bFrozen);
// Every running effect stepped and drawn in one sprite batch; ended ones erased.
void DrawEffects(DDSURFACEDATA *pDst, int bFrozen);
// Every message stepped and drawn (text messages always into the back buffer).
void DrawMessages(int bFrozen);
// One step of the running screen effect over the finished picture.
void RunScreenEffect(int bFrozen);
// Stage set-up: all pictures and their surfaces go; all message surfaces go.
void ClearPictures();
void ClearMessageSurfaces();

// Points g_FlowDisplay (but its screen colour and hold) at the play screen's
// displays and the run-table builders at the effect runs' set-up. Start-up
// calls it before the database is loaded.
void LinkPlayDisplay();

// After a DirectDraw loss (the shell's restore of play surfaces): the per-stage bitmaps and the pictures are loaded
// again (those in video memory), message surfaces come back empty and are
// marked lost (their messages draw them again); 0 on failure.
int RestoreDisplaySurfaces();
