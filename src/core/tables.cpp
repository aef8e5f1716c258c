/*
 * Holds fixed lists of names that are found by their position, plus one checked lookup for font
 * faces. Inserting, removing or reordering entries would make existing numbers point to other
 * names. In the path table the odd numbers from 5 to 35 name a file under data, and the next even
 * number names its counterpart under default, such as 13 and 14 for the world map. Some paths end
 * in a backslash or, like 37 and 41, stop before an extension. The tables themselves check no
 * index; GetFontName is the guarded way to a face.
 */
#include "core/tables.h"

#include "core/report.h"

// Relative to the working folder, which is the game folder while the game runs.
const char *const g_PathTable[48] = {
    "data\\",                               // 0
    "default\\",                            // 1
    "data\\lvlx\\old_ver\\",                // 2
    "data\\work\\",                         // 3
    "e_data\\EditConfig.dat",               // 4
    "data\\PrjOption.dat",                  // 5
    "default\\PrjOption.dat",               // 6
    "data\\CommonPalette.ccolx",            // 7
    "default\\CommonPalette.ccolx",         // 8
    "data\\GValInfo.dat",                   // 9
    "default\\GValInfo.dat",                // 10
    "data\\lvlx\\Default.lvlx_***",         // 11
    "default\\lvlx\\Default.lvlx_***",      // 12
    "data\\WorldMap.dat",                   // 13
    "default\\WorldMap.dat",                // 14
    "data\\database\\AnimeSet.dat",         // 15
    "default\\database\\AnimeSet.dat",      // 16
    "data\\database\\Anime.dat",            // 17
    "default\\database\\Anime.dat",         // 18
    "data\\database\\Bmp_CharaExc.dat",     // 19
    "default\\database\\Bmp_CharaExc.dat",  // 20
    "data\\database\\SwordType.dat",        // 21
    "default\\database\\SwordType.dat",     // 22
    "data\\database\\Effect.dat",           // 23
    "default\\database\\Effect.dat",        // 24
    "data\\database\\CharaEffect.dat",      // 25
    "default\\database\\CharaEffect.dat",   // 26
    "data\\database\\ScrEffect.dat",        // 27
    "default\\database\\ScrEffect.dat",     // 28
    "data\\database\\Picture.dat",          // 29
    "default\\database\\Picture.dat",       // 30
    "data\\database\\Sound.dat",            // 31
    "default\\database\\Sound.dat",         // 32
    "data\\database\\Bgm.dat",              // 33
    "default\\database\\Bgm.dat",           // 34
    "data\\System.dat",                     // 35
    "default\\System.dat",                  // 36
    "data\\lvlx\\c",                        // 37
    "user_data\\story\\",                   // 38
    "user_data\\challenge\\",               // 39
    "user_data\\free\\",                    // 40
    "user_data\\story\\Story",              // 41
    "user_data\\challenge\\Challenge.dat",  // 42
    "user_data\\Option.dat",                // 43
    "user_data\\",                          // 44
    "user_data\\KeyConfig.dat",             // 45
    "user_data\\Boot.dat",                  // 46
    "user_data\\Window.dat",                // 47
};

// The extensions carry no leading dot, so a file name built from one needs the dot added.
const char *const g_ExtTable[4] = {"ccolx", "lvlx", "colx", "rkg"};

// The position is the font index that System.dat holds, so the order must stay as it is: a saved
// 24 means Courier New, and a face put in front of it would turn that text into Arial Baltic. The
// declared size, the limit 122 in GetFontName and the fallback 60 depend on this order and count
// and have to change together with it.
const char *const g_FontNames[123] = {
    "System", "Terminal", "FixedSys", "Roman", "Script", "Modern", "Small Fonts", "MS Serif",
    "WST_Czec", "WST_Engl", "WST_Fren", "WST_Germ", "WST_Ital", "WST_Span", "WST_Swed", "Courier",
    "MS Sans Serif", "Marlett", "Arial", "Arial CE", "Arial CYR", "Arial Greek", "Arial TUR", "Arial Baltic",
    "Courier New", "Courier New CE", "Courier New CYR", "Courier New Greek", "Courier New TUR",
    "Courier New Baltic", "Lucida Console", "Lucida Sans Unicode", "Times New Roman", "Times New Roman CE",
    "Times New Roman CYR", "Times New Roman Greek", "Times New Roman TUR", "Times New Roman Baltic",
    "Wingdings", "Symbol", "Verdana", "Arial Black", "Comic Sans MS", "Impact", "Georgia",
    "Franklin Gothic Medium", "Palatino Linotype", "Tahoma", "Trebuchet MS", "Webdings", "Estrangelo Edessa",
    "Gautami", "Latha", "Mangal", "MV Boli", "Raavi", "Shruti", "Tunga", "Sylfaen",
    "ＭＳ ゴシック", "ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ 明朝", "ＭＳ Ｐ明朝", "Microsoft Sans Serif",
    "Gulim", "GulimChe", "Dotum", "DotumChe", "Batang", "BatangChe", "Gungsuh", "GungsuhChe", "SimSun",
    "NSimSun", "SimSun-PUA", "SimHei", "MingLiU", "PMingLiU", "Arial Narrow", "Book Antiqua",
    "Bookman Old Style", "Century", "Century Gothic", "Garamond", "MS Outlook", "HGｺﾞｼｯｸE", "HGPｺﾞｼｯｸE",
    "HGSｺﾞｼｯｸE", "HG丸ｺﾞｼｯｸM-PRO", "HG創英角ｺﾞｼｯｸUB", "HGP創英角ｺﾞｼｯｸUB", "HGS創英角ｺﾞｼｯｸUB",
    "HG創英角ﾎﾟｯﾌﾟ体", "HGP創英角ﾎﾟｯﾌﾟ体", "HGS創英角ﾎﾟｯﾌﾟ体", "HG正楷書体-PRO", "InMusicSym", "Kartika",
    "Vrinda", "メイリオ", "MT Extra", "HGｺﾞｼｯｸM", "HGPｺﾞｼｯｸM", "HGSｺﾞｼｯｸM", "HG行書体", "HGP行書体",
    "HGS行書体", "HG教科書体", "HGP教科書体", "HGS教科書体", "HG明朝B", "HGP明朝B", "HGS明朝B", "HG明朝E",
    "HGP明朝E", "HGS明朝E", "HG創英ﾌﾟﾚｾﾞﾝｽEB", "HGP創英ﾌﾟﾚｾﾞﾝｽEB", "HGS創英ﾌﾟﾚｾﾞﾝｽEB", "OCRB", "Sydnie",
    "",
};

const char *GetFontName(int nIndex) {
  // The table has 123 entries, so 122 is the last valid index; -1 and 123 both take the fallback.
  if (nIndex < 0 || nIndex > 122) {
    // The line is written before nIndex is replaced, so the log shows the number that was asked
    // for.
    Report("font index %d is outside the face table; face 60 is used", nIndex);
    nIndex = 60;
  }
  return g_FontNames[nIndex];
}
