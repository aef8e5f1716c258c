// The expression language of コードの実行. A text is evaluated in two
// stages: every parenthesised group and every rand(...) call is replaced by
// the decimal text of its value, then the flat rest is cut into words at blanks
// and reduced in three precedence passes (* / %, then + -, then =).
#include "flow/expr.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/containers.h"
#include "core/err_box.h"
#include "core/report.h"
#include "data/stage_data.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/stage_obj.h"
#include "flow/status_op.h"

int g_bExprError = 0;

namespace {

// Texts pass through buffers of this size, so a code text holds at most 5119 bytes.
constexpr int kExprBuffer = 5120;
// Parentheses and rand arguments nest at most this deep; deeper texts fail
// with one line in the report log instead of exhausting the stack.
constexpr int kMaxExprDepth = 64;

enum { EXPRTOK_NUMBER, EXPRTOK_VARIABLE, EXPRTOK_CHARASTATUS, EXPRTOK_SYSSTATUS, EXPRTOK_OPERATOR };
enum { EXPROP_ASSIGN, EXPROP_ADD, EXPROP_SUB, EXPROP_MUL, EXPROP_DIV, EXPROP_MOD };
enum { EXPROBJ_MY, EXPROBJ_TG, EXPROBJ_TG1, EXPROBJ_TG4 = 5, EXPROBJ_PL, EXPROBJ_SYS };
enum {
  EXPRST_V1, EXPRST_V8 = 7, EXPRST_HP, EXPRST_SP, EXPRST_MHP, EXPRST_MSP, EXPRST_CID, EXPRST_Z, EXPRST_MARK,
  EXPRST_SIGHT, EXPRST_POWER, EXPRST_IMP, EXPRST_DEF, EXPRST_IMPD, EXPRST_STOP, EXPRST_GETSC
};
enum { EXPRSYS_TIME, EXPRSYS_SCRLX, EXPRSYS_SCRLY, EXPRSYS_SCORE, EXPRSYS_LIFE };

constexpr std::string_view g_ExprFuncNames[] = {"rand", ""};
constexpr std::string_view g_ExprOpNames[] = {"=", "+", "-", "*", "/", "%", ""};
const int g_ExprOpPasses[] = {2, 1, 1, 0, 0, 0};
constexpr std::string_view g_ExprObjNames[] = {"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys", ""};
constexpr std::string_view g_ExprVarKinds[] = {"C", "S", ""};
constexpr std::string_view g_ExprCharaStatusNames[] = {
    "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "hp", "sp", "mhp", "msp", "cid", "z", "mark",
    "sight", "power", "imp", "def", "impd", "stop", "getsc", ""};
constexpr std::string_view g_ExprSysStatusNames[] = {"time", "scrlx", "scrly", "score", "life", ""};

constexpr int kUnlimitedLives = 999999;
constexpr int kVarMin = -999999, kVarMax = 999999;

class cExprToken {
public:
  cExprToken(int nValue, void *pStore, int nKind) : m_nKind(nKind), m_nValue(nValue), m_pStore(pStore) {}

  int m_nKind;
  int m_nValue;
  void *m_pStore;
  int m_nWidth = 4;  // 4, 2, or 0 for 8 bits
  int m_nOp = 0;
  int m_nMin = kVarMin;
  int m_nMax = kVarMax;
  int m_nStatus = 0;
  int m_nSysStatus = 0;
  cCharaBase *m_pChara = nullptr;
};

// Index of a name in an end-marked table, -1 when absent. The empty word is
// never a name, whatever the end marker looks like.
// The names are a few bytes long: compared here byte by byte.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

int FindName(const std::string_view *table, std::string_view word) {
  if (word.empty()) return -1;
  for (int i = 0; !table[i].empty(); ++i)
    if (SameName(word, table[i])) return i;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Its leading sign and digits as a decimal number, 0 when there are none;
// a number beyond the int range takes the range's end.
int ReadDecimal(std::string_view w) {
  size_t i = 0;
  bool bNeg = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) bNeg = w[i++] == '-';
  int64_t n = 0;
  for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
    n = n * 10 + (w[i] - '0');
    if (n > (int64_t)INT32_MAX + 1) n = (int64_t)INT32_MAX + 1;
  }
  if (bNeg) n = -n;
  if (n > INT32_MAX) n = INT32_MAX;
  return (int)n;
}

std::string DecimalText(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  return buf;
}

int Fail(const char *text) {
  ErrBox(text);
  g_bExprError = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Flat evaluation.

}  // namespace

// What each word of a flat text is depends on the text alone, so it is found
// once per text; the values behind the words are read at every evaluation.
enum { WORD_OP, WORD_COMMON, WORD_STAGE, WORD_STATUS, WORD_SYS, WORD_NUMBER };
struct EXPRWORD {
  int nKind;
  int nObj;    // the object prefix (not for operators)
  int nValue;  // operator, variable, status or system-status index, or the number
};
struct EXPRPLAN {
  std::string text;
  cVector<EXPRWORD> words;
  // An unknown object name ends the words: its message comes after them.
  bool bBadObject = false;
  std::string strBadObject;
};

namespace {

void ParsePlan(const std::string &text, EXPRPLAN &plan);

class cFlatEval {
public:
  cFlatEval(const std::string &text, cCharaBase *pSelf) : m_Text(text), m_pSelf(pSelf), m_Tokens(TokenBuffer()) {
    m_Tokens.clear();
  }
  // bCache: the text is a stored command's, which stays; its words are kept.
  // pPlan: the text's words, already found.
  int Run(bool bCache = false, const EXPRPLAN *pPlan = nullptr);

private:
  bool Tokenise(bool bCache, const EXPRPLAN *pPlan);
  bool Bind(const EXPRPLAN &plan);
  bool ResolveObject(int nObj, cCharaBase *&pChara);
  bool MakeCharaStatus(int nStatus, cCharaBase *pChara);
  bool MakeSysStatus(int nSys);
  bool Reduce(int &nResult);
  bool Operate(const cExprToken &l, int nOp, const cExprToken &r, int &nResult);
  int Assign(const cExprToken &l, int nValue);

  const std::string &m_Text;
  cCharaBase *m_pSelf;
  // One token list per thread, kept between evaluations (a flat evaluation never nests).
  static cVector<cExprToken> &TokenBuffer() {
    thread_local cVector<cExprToken> s_Tokens;
    return s_Tokens;
  }
  cVector<cExprToken> &m_Tokens;
};

void ParsePlan(const std::string &text, EXPRPLAN &plan) {
  plan.text = text;
  plan.words.clear();
  plan.bBadObject = false;
  // The current word is text[start, i): a run of characters other than blanks and points.
  size_t start = 0;
  int nObj = EXPROBJ_MY;
  // An unknown object name fails only at the text's start or right after a prefix.
  bool bStrictObj = true;
  const size_t n = text.size();
  for (size_t i = 0; i <= n; ++i) {
    char c = i < n ? text[i] : '\0';
    if (c != '.' && c != '\0' && !IsBlank(c)) continue;
    const std::string_view word(text.data() + start, i - start);
    start = i + 1;
    if (c == '.') {
      int k = FindName(g_ExprObjNames, word);
      if (k >= 0) {
        nObj = k;
        bStrictObj = true;
      } else if (bStrictObj) {
        plan.bBadObject = true;
        plan.strBadObject = word;
        return;
      }
      continue;
    }
    if (word.empty()) continue;
    int nOp = FindName(g_ExprOpNames, word);
    // No status name starts with a digit: such a word is a number.
    const bool bDigit = word[0] >= '0' && word[0] <= '9';
    int k;
    if (nOp >= 0) plan.words.push_back({WORD_OP, 0, nOp});
    else if (word[0] == g_ExprVarKinds[0][0]) plan.words.push_back({WORD_COMMON, nObj, ReadDecimal(word.substr(1))});
    else if (word[0] == g_ExprVarKinds[1][0]) plan.words.push_back({WORD_STAGE, nObj, ReadDecimal(word.substr(1))});
    else if (!bDigit && (k = FindName(g_ExprCharaStatusNames, word)) >= 0) plan.words.push_back({WORD_STATUS, nObj, k});
    else if (!bDigit && (k = FindName(g_ExprSysStatusNames, word)) >= 0) plan.words.push_back({WORD_SYS, nObj, k});
    else plan.words.push_back({WORD_NUMBER, nObj, ReadDecimal(word)});
    nObj = EXPROBJ_MY;
    bStrictObj = false;
  }
}

// The words of a stored command's text, by the text's own string (its
// address, checked against the text kept with the words, since a freed
// string's address comes back for another text). An open-addressing table with
// a multiplicative hash: found in one or two probes, and without the division
// a general hash map spends on every look-up.
const EXPRPLAN &CachedPlan(const std::string &text) {
  constexpr size_t kMaxPlans = 4096, kSlots = 2 * kMaxPlans;
  struct PLANCACHE {
    cVector<const std::string *> keys;
    cVector<EXPRPLAN> plans;
    size_t nUsed = 0;
  };
  thread_local PLANCACHE s_Cache;
  PLANCACHE &c = s_Cache;
  if (c.keys.empty() || c.nUsed >= kMaxPlans) {
    c.keys.assign(kSlots, nullptr);
    c.plans.clear();
    c.plans.resize(kSlots);
    c.nUsed = 0;
  }
  size_t i = (size_t)(((uint64_t)(uintptr_t)&text * 0x9E3779B97F4A7C15ull) >> 51) & (kSlots - 1);
  while (c.keys[i] && c.keys[i] != &text) i = (i + 1) & (kSlots - 1);
  EXPRPLAN &plan = c.plans[i];
  if (!c.keys[i]) {
    c.keys[i] = &text;
    ++c.nUsed;
    ParsePlan(text, plan);
  } else if (plan.text != text) {
    ParsePlan(text, plan);
  }
  return plan;
}

bool cFlatEval::Tokenise(bool bCache, const EXPRPLAN *pPlan) {
  if (pPlan) return Bind(*pPlan);
  if (bCache) return Bind(CachedPlan(m_Text));
  thread_local EXPRPLAN s_Plan;
  ParsePlan(m_Text, s_Plan);
  return Bind(s_Plan);
}

bool cFlatEval::ResolveObject(int nObj, cCharaBase *&pChara) {
  pChara = nullptr;
  if (nObj == EXPROBJ_MY) {
    pChara = m_pSelf;
  } else if (nObj >= EXPROBJ_TG && nObj <= EXPROBJ_TG4) {
    if (!m_pSelf) return false;
    pChara = m_pSelf->m_vecTarget.At(nObj == EXPROBJ_TG ? 0 : nObj - EXPROBJ_TG1);
    if (!pChara) return false;
  } else if (nObj == EXPROBJ_PL) {
    if (g_HeroList.empty()) return false;
    pChara = &g_HeroList.At(0);
  }
  return true;
}

bool cFlatEval::Bind(const EXPRPLAN &plan) {
  m_Tokens.reserve(plan.words.size());
  for (const EXPRWORD &w : plan.words) {
    if (w.nKind == WORD_OP) {
      m_Tokens.emplace_back(0, nullptr, EXPRTOK_OPERATOR).m_nOp = w.nValue;
      continue;
    }
    cCharaBase *pChara;
    // An empty target slot or no hero: the statement fails without a message.
    if (!ResolveObject(w.nObj, pChara)) {
      g_bExprError = 1;
      return false;
    }
    switch (w.nKind) {
    case WORD_COMMON:
    case WORD_STAGE: {
      cVector<int> *pVec = w.nKind == WORD_COMMON ? &g_CommonVars : (g_PlayScene ? &g_PlayScene->m_vecStageVar : nullptr);
      if (!pVec) {
        g_bExprError = 1;
        return false;
      }
      int &var = pVec->At(w.nValue);
      m_Tokens.emplace_back(var, &var, EXPRTOK_VARIABLE);
      break;
    }
    case WORD_STATUS:
      if (!MakeCharaStatus(w.nValue, pChara)) return false;
      break;
    case WORD_SYS:
      if (!MakeSysStatus(w.nValue)) return false;
      break;
    default: m_Tokens.emplace_back(w.nValue, nullptr, EXPRTOK_NUMBER); break;
    }
  }
  if (plan.bBadObject) {
    ErrBoxF("オブジェクト \"%s.\" が認識できません！", plan.strBadObject.c_str());
    g_bExprError = 1;
    return false;
  }
  return true;
}

struct CHARASTATUSDEF {
  int nWidth;
  int nMin, nMax;
};

// Widths and assignment ranges by status index; hp and sp take the chara's maximum.
const CHARASTATUSDEF g_ExprCharaStatusDefs[] = {
    {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax},
    {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax}, {4, kVarMin, kVarMax},
    {4, 0, 0},             // hp
    {4, 0, 0},             // sp
    {4, 1, 999999},        // mhp
    {4, 1, 999999},        // msp
    {0, 0, 99},            // cid
    {0, 0, 7},             // z
    {2, 0, 119},           // mark
    {0, 0, 40},            // sight
    {4, kVarMin, kVarMax}, // power
    {0, -20, 20},          // imp
    {4, 0, 999999},        // def
    {0, 0, 20},            // impd
    {2, 0, 200},           // stop
    {4, kVarMin, kVarMax}, // getsc
};

void *CharaStatusStore(cCharaBase &c, int nStatus) {
  cEdChara &d = c.m_EdChara;
  switch (nStatus) {
  case EXPRST_HP: return &c.m_nHp;
  case EXPRST_SP: return &c.m_nSp;
  case EXPRST_MHP: return &d.m_nMhp;
  case EXPRST_MSP: return &d.m_nMsp;
  case EXPRST_CID: return &d.m_byCid;
  case EXPRST_Z: return &d.m_byZ;
  case EXPRST_MARK: return &d.m_sMark;
  case EXPRST_SIGHT: return &d.m_bySight;
  case EXPRST_POWER: return &d.m_nPower;
  case EXPRST_IMP: return &d.m_cImp;
  case EXPRST_DEF: return &d.m_nDef;
  case EXPRST_IMPD: return &d.m_byImpd;
  case EXPRST_STOP: return &d.m_sStop;
  case EXPRST_GETSC: return &d.m_nGetsc;
  default: return &c.m_vecVar.At(nStatus - EXPRST_V1 + 1);
  }
}

int ReadAtWidth(const void *p, int nWidth) {
  if (nWidth == 4) return *(const int32_t *)p;
  if (nWidth == 2) return *(const int16_t *)p;
  return *(const int8_t *)p;
}

void StoreAtWidth(void *p, int nWidth, int v) {
  if (nWidth == 4) *(int32_t *)p = v;
  else if (nWidth == 2) *(int16_t *)p = (int16_t)v;
  else *(int8_t *)p = (int8_t)v;
}

bool cFlatEval::MakeCharaStatus(int nStatus, cCharaBase *pChara) {
  // A chara status after sys. names no chara: the statement fails like an empty slot.
  if (!pChara) {
    g_bExprError = 1;
    return false;
  }
  const CHARASTATUSDEF &def = g_ExprCharaStatusDefs[nStatus];
  void *p = CharaStatusStore(*pChara, nStatus);
  cExprToken &t = m_Tokens.emplace_back(ReadAtWidth(p, def.nWidth), p, EXPRTOK_CHARASTATUS);
  t.m_nWidth = def.nWidth;
  t.m_nMin = def.nMin;
  t.m_nMax = def.nMax;
  if (nStatus == EXPRST_HP) t.m_nMax = pChara->m_EdChara.m_nMhp;
  if (nStatus == EXPRST_SP) t.m_nMax = pChara->m_EdChara.m_nMsp;
  t.m_nStatus = nStatus;
  t.m_pChara = pChara;
  return true;
}

bool cFlatEval::MakeSysStatus(int nSys) {
  int32_t *p = nullptr;
  int nMin = 0, nMax = 999999;
  switch (nSys) {
  case EXPRSYS_TIME:
    if (g_PlayScene) p = &g_PlayScene->m_nTime;
    nMax = 999;
    break;
  case EXPRSYS_SCRLX: p = &g_StageData.m_nAutoScrollSpeedX; nMin = -480; nMax = 480; break;
  case EXPRSYS_SCRLY: p = &g_StageData.m_nAutoScrollSpeedY; nMin = -480; nMax = 480; break;
  case EXPRSYS_SCORE: p = PlayScoreStore(); break;
  default: p = PlayLivesStore(); nMax = 99; break;
  }
  if (!p) {
    g_bExprError = 1;
    return false;
  }
  int nValue = *p;
  if (nSys == EXPRSYS_LIFE && *p == kUnlimitedLives) {
    nValue = 0;
    nMin = nMax = kUnlimitedLives;
  }
  cExprToken &t = m_Tokens.emplace_back(nValue, p, EXPRTOK_SYSSTATUS);
  t.m_nMin = nMin;
  t.m_nMax = nMax;
  t.m_nSysStatus = nSys;
  return true;
}

// Stores an assignment and runs what the changed status brings with it.
int cFlatEval::Assign(const cExprToken &l, int nValue) {
  ClampValue(nValue, l.m_nMin, l.m_nMax);
  StoreAtWidth(l.m_pStore, l.m_nWidth, nValue);
  if (l.m_nKind == EXPRTOK_CHARASTATUS) {
    cCharaBase &c = *l.m_pChara;
    switch (l.m_nStatus) {
    case EXPRST_HP:
      if (&c != m_pSelf && c.m_nHp < 1 && g_PlayScene) g_PlayScene->m_bKillPending = 1;
      break;
    case EXPRST_MHP: ClampValue(c.m_nHp, 1, c.m_EdChara.m_nMhp); break;
    case EXPRST_MSP: ClampValue(c.m_nSp, 1, c.m_EdChara.m_nMsp); break;
    case EXPRST_SIGHT:
      if (c.m_nCtrl == 0) {
        c.m_nSightDot = cCharaBase::HblToDot((int8_t)c.m_EdChara.m_bySight);
        if (g_PlayScene) g_PlayScene->BuildSightMask();
      }
      break;
    default: break;
    }
  } else if (l.m_nKind == EXPRTOK_SYSSTATUS && g_PlayScene) {
    if (l.m_nSysStatus == EXPRSYS_SCRLX) g_PlayScene->m_ScrollX.SetSpeed(g_StageData.m_bAutoScrollX, nValue);
    if (l.m_nSysStatus == EXPRSYS_SCRLY) g_PlayScene->m_ScrollY.SetSpeed(g_StageData.m_bAutoScrollY, nValue);
  }
  return nValue;
}

bool cFlatEval::Operate(const cExprToken &l, int nOp, const cExprToken &r, int &nResult) {
  const uint32_t a = (uint32_t)l.m_nValue, b = (uint32_t)r.m_nValue;
  switch (nOp) {
  case EXPROP_ADD: nResult = (int32_t)(a + b); return true;
  case EXPROP_SUB: nResult = (int32_t)(a - b); return true;
  case EXPROP_MUL: nResult = (int32_t)(a * b); return true;
  case EXPROP_DIV:
  case EXPROP_MOD: {
    if (r.m_nValue == 0) {
      ErrBoxF("0除算が行われました！(%s)", m_Text.c_str());
      g_bExprError = 1;
      return false;
    }
    // The smallest value by -1 goes through 64 bits and wraps back.
    int64_t q = nOp == EXPROP_DIV ? (int64_t)l.m_nValue / r.m_nValue : (int64_t)l.m_nValue % r.m_nValue;
    nResult = (int32_t)(uint32_t)(uint64_t)q;
    return true;
  }
  default:
    if (!l.m_pStore) {
      Fail("代入先が不正です！");
      return false;
    }
    nResult = Assign(l, r.m_nValue);
    return true;
  }
}

// Each pass sweeps the words once from the left: an operator of the pass
// takes the value before it (a result of the same pass included) and the word
// after it, and leaves its result in their place, as taking the first such
// operator again and again would.
bool cFlatEval::Reduce(int &nResult) {
  for (int nPass = 0; nPass <= 2; ++nPass) {
    const int n = (int)m_Tokens.size();
    int w = 0;
    for (int r = 0; r < n;) {
      const cExprToken &t = m_Tokens[r];
      if (!(t.m_nKind == EXPRTOK_OPERATOR && g_ExprOpPasses[t.m_nOp] == nPass)) {
        if (w != r) m_Tokens[w] = t;
        ++w, ++r;
        continue;
      }
      // An operator at either end has no operand there: the checked access
      // reports it and asks the program to close; the statement ends.
      const int nLeft = w + (n - r);
      if (w == 0 || r == n - 1) {
        m_Tokens.erase(m_Tokens.begin() + nLeft, m_Tokens.end());
        m_Tokens.At(w == 0 ? -1 : nLeft);
        g_bExprError = 1;
        return false;
      }
      if (!Operate(m_Tokens[w - 1], t.m_nOp, m_Tokens[r + 1], nResult)) return false;
      m_Tokens[w - 1] = cExprToken(nResult, nullptr, EXPRTOK_NUMBER);
      r += 2;
    }
    m_Tokens.erase(m_Tokens.begin() + w, m_Tokens.end());
  }
  return true;
}

int cFlatEval::Run(bool bCache, const EXPRPLAN *pPlan) {
  if (!Tokenise(bCache, pPlan)) return 0;
  if (m_Tokens.empty()) return 0;
  int nResult = m_Tokens.back().m_nValue;
  if (!Reduce(nResult)) return 0;
  return nResult;
}

// ---------------------------------------------------------------------------
// Parentheses and functions.

class cParenEval {
public:
  cParenEval(cCharaBase *pChara, bool bStoredText, EXPRPLANREF *pPlan = nullptr)
      : m_pChara(pChara), m_bStoredText(bStoredText), m_pPlan(pPlan) {}
  int Eval(const std::string &text, int nDepth);

private:
  bool EvalRand(std::string &w, size_t s, size_t open, int nDepth);
  cCharaBase *m_pChara;
  bool m_bStoredText;  // the outermost text is a stored command's
  EXPRPLANREF *m_pPlan;  // where the outermost text's words are kept
  bool m_bDepthReported = false;
};

// The ) matching the ( at open, or npos.
size_t FindClose(const std::string &w, size_t open) {
  int nNest = 0;
  for (size_t i = open; i < w.size(); ++i) {
    if (w[i] == '(') ++nNest;
    else if (w[i] == ')' && --nNest == 0) return i;
  }
  return std::string::npos;
}

bool cParenEval::EvalRand(std::string &w, size_t s, size_t open, int nDepth) {
  cVector<int> args;
  int nNest = 0;
  size_t start = open + 1, i = start;
  for (; i < w.size(); ++i) {
    char c = w[i];
    if (c == '(') ++nNest;
    else if (c == ')' && nNest > 0) --nNest;
    else if (c == ',' || c == ')') {
      if (i > start) args.push_back(Eval(w.substr(start, i - start), nDepth + 1));
      start = i + 1;
      if (c == ')') break;
    }
  }
  if (i >= w.size()) {
    ErrBoxF("関数 %s で\")\"が見つかりません！", g_ExprFuncNames[0].data());
    g_bExprError = 1;
    return false;
  }
  if (args.size() != 2) {
    ErrBoxF("関数 %s の引数が不正です！", g_ExprFuncNames[0].data());
    g_bExprError = 1;
    return false;
  }
  int a = args[0], b = args[1];
  int v = RandRange(a < b ? a : b, a < b ? b : a);
  w = StrMid(w, 0, (int)s) + DecimalText(v) + StrMid(w, (int)i + 1, -1);
  return true;
}

int cParenEval::Eval(const std::string &text, int nDepth) {
  if (nDepth > kMaxExprDepth) {
    if (!m_bDepthReported) Report("コードの実行: 括弧が %d 段より深いので評価しません", kMaxExprDepth);
    m_bDepthReported = true;
    g_bExprError = 1;
    return 0;
  }
  // A plan is made only for a flat text: while it is the text's own, the text
  // needs no second look.
  if (nDepth == 0 && m_pPlan && *m_pPlan && (*m_pPlan)->text == text) {
    cFlatEval eval(text, m_pChara);
    return eval.Run(false, m_pPlan->get());
  }
  // A text without parentheses (and short, without a NUL) is flat already.
  bool bFlat = text.size() < (size_t)kExprBuffer;
  for (size_t i = 0; bFlat && i < text.size(); ++i) bFlat = text[i] != '(' && text[i] != '\0';
  if (bFlat) {
    cFlatEval eval(text, m_pChara);
    if (nDepth == 0 && m_pPlan) {
      // A plan is never changed once made: runtime commands copied from one
      // another may share it, and a changed text gets a plan of its own.
      auto plan = std::make_shared<EXPRPLAN>();
      ParsePlan(text, *plan);
      *m_pPlan = plan;
      return eval.Run(false, plan.get());
    }
    return eval.Run(nDepth == 0 && m_bStoredText);
  }
  std::string w = text;
  size_t s = 0;
  // The length is taken again whenever the text changed.
  size_t len = (size_t)StrSyncLength(w);
  for (size_t pos = 0;;) {
    if (pos >= len) break;
    char c = w[pos];
    if (IsBlank(c)) {
      s = ++pos;
      continue;
    }
    if (c != '(') {
      ++pos;
      continue;
    }
    if (pos == s) {
      size_t close = FindClose(w, pos);
      if (close == std::string::npos) return Fail("\")\"が見つかりません！");
      int v = Eval(w.substr(pos + 1, close - pos - 1), nDepth + 1);
      w = StrMid(w, 0, (int)s) + DecimalText(v) + StrMid(w, (int)close + 1, -1);
      len = (size_t)StrSyncLength(w);
      pos = s;
      continue;
    }
    // A ( inside a word follows a function name; any other word keeps it.
    size_t nName = pos - s;
    if (std::string_view(w).substr(s, nName) != g_ExprFuncNames[0]) {
      ++pos;
      continue;
    }
    if (!EvalRand(w, s, pos, nDepth)) return 0;
    len = (size_t)StrSyncLength(w);
    pos = s;
  }
  return EvalFlatExpr(w, m_pChara);
}

}  // namespace

int StrSyncLength(std::string &str) {
  const void *nul = std::memchr(str.data(), '\0', str.size());
  size_t n = nul ? (size_t)((const char *)nul - str.data()) : str.size();
  if (n > kExprBuffer - 1) n = kExprBuffer - 1;
  str.resize(n);
  return (int)n;
}

std::string StrMid(const std::string &str, int nStart, int nCount) {
  std::string src = str;
  int nLen = StrSyncLength(src);
  if (nStart < 0) {
    if (nCount != -1) nCount += nStart;
    nStart = 0;
  }
  if (nStart >= nLen || nCount == 0 || nCount < -1) return std::string();
  if (nCount == -1 || nCount > nLen - nStart) nCount = nLen - nStart;
  return src.substr((size_t)nStart, (size_t)nCount);
}

int EvalFlatExpr(const std::string &strText, cCharaBase *pChara) {
  cFlatEval eval(strText, pChara);
  return eval.Run();
}

int EvalParenExpr(const std::string &strText, cCharaBase *pChara) {
  cParenEval eval(pChara, false);
  return eval.Eval(strText, 0);
}

int RunCode(const std::string &strText, cCharaBase *pChara, EXPRPLANREF *pPlan) {
  g_bExprError = 0;
  int nHp = pChara ? pChara->m_nHp : 0, nSp = pChara ? pChara->m_nSp : 0;
  cParenEval eval(pChara, true, pPlan);
  eval.Eval(strText, 0);
  if (g_bExprError) return 0;
  if (pChara && pChara->m_nHp != nHp) pChara->StartHPGauge(pChara->m_nHp - nHp);
  if (pChara && pChara->m_nSp != nSp) pChara->StartSPGauge(pChara->m_nSp - nSp);
  return 1;
}
