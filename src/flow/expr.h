// The expression language of コードの実行: integer arithmetic, assignment,
// parentheses, rand(a, b), common and stage variables, and named statuses of
// charas and of the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class cCharaBase;

// The words of a code text, found once. A runtime command keeps the plan of its
// own text, so a command run every sub-step neither parses nor looks it up.
struct EXPRPLAN;
using EXPRPLANREF = std::shared_ptr<EXPRPLAN>;

// Evaluates one command text for a chara: 1 on success, 0 after an error
// (each error shows its box, once a stage for each kind; assignments made before
// it stay). pPlan, when given, holds the text's plan between runs (made or remade
// as needed; runtime commands of one text share it). What the evaluation cost
// (the characters scanned, the words evaluated) is spent from the frame's work.
int RunCode(const std::string &strText, cCharaBase *pChara, EXPRPLANREF *pPlan = nullptr);
int EvalParenExpr(const std::string &strText, cCharaBase *pChara);
int EvalFlatExpr(const std::string &strText, cCharaBase *pChara);

// Re-measures a string whose buffer was changed in place: the text up to its
// first NUL, at most 5119 bytes; returns the new length.
int StrSyncLength(std::string &str);
// count characters from start; a negative start shortens the count; -1 takes the rest.
std::string StrMid(const std::string &str, int nStart, int nCount);

extern int g_bExprError;

// 1: every evaluation with parentheses is made again the old way, which builds
// the whole working text anew at each group it replaces, on the answers the
// evaluation got (for the tests and the play fuzzer); any difference in what the
// two asked, in what order, or in the value ends the program with both.
extern int g_bCheckExprRebuild;

// The bytes a runtime command of コードの実行 with this text holds once it has
// run (the words of a flat text; 0 for a text whose words are not kept), counted
// as if no other command shared them.
int64_t CodeWordsBytes(const std::string &strText);
