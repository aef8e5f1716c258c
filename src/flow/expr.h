// The expression language of コードの実行: integer arithmetic, assignment,
// parentheses, rand(a, b), common and stage variables, and named statuses of
// charas and of the system.
#pragma once

#include <cstdint>
#include <string>

class cCharaBase;

// Evaluates one command text for a chara: 1 on success, 0 after an error
// (each error shows its box; assignments made before it stay).
int RunCode(const std::string &strText, cCharaBase *pChara);
int EvalParenExpr(const std::string &strText, cCharaBase *pChara);
int EvalFlatExpr(const std::string &strText, cCharaBase *pChara);

// Re-measures a string whose buffer was changed in place: the text up to its
// first NUL, at most 5119 bytes; returns the new length.
int StrSyncLength(std::string &str);
// count characters from start; a negative start shortens the count; -1 takes the rest.
std::string StrMid(const std::string &str, int nStart, int nCount);

extern int g_bExprError;
