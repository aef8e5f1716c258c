// The fixed tables of project and user file names, file extensions and font faces.
#pragma once

extern const char *const g_PathTable[48];
extern const char *const g_ExtTable[4];
extern const char *const g_FontNames[123];

// The face at a font index of System.dat; an index outside the table is
// reported and takes the default face 60 (ＭＳ Ｐゴシック).
const char *GetFontName(int nIndex);
