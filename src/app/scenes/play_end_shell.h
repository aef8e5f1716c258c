// What stage play's end and its nested loops take from the shell: the frame
// of the dispatcher, the options' ranking entry, the rankings, the save data's
// course, cleared stages and challenge progress, and the close of a nested loop.
#pragma once

// Puts the shell's functions into the stage-end part of g_PlayShell, the play
// scene's closing flag behind g_ShellHooks.SetPlayClosing, and the pause loop
// behind the flows' hold. Called once by game initialisation.
void FillPlayEndShell();
