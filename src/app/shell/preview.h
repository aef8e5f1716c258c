// What the player shows until its screens exist: the title picture with a line
// of text in each of the three fonts, until the window is closed.
#pragma once

// Draws one frame of it onto the back buffer and presents it.
void DrawPreviewFrame();
// Frames until the window is closed, Esc is pressed or nFrames have been shown
// (0: no limit).
void RunPreview(int nFrames);
