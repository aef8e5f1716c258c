// The expression language of コードの実行. A text is evaluated in two
// stages: every parenthesised group and every rand(...) call is replaced by
// the decimal text of its value, then the flat rest is cut into words at blanks
// and reduced in three precedence passes (* / %, then + -, then =).
#include "flow/expr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/containers.h"
#include "core/err_box.h"
#include "core/report.h"
#include "core/text.h"
#include "data/stage_data.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/stage_obj.h"
#include "flow/flow_run.h"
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

// The boxes of a stage's code: a text run every step would show its box every
// step, so each kind is shown once a stage and counted after that.
const char kBoxNoClose[] = "コードの実行: エラー表示「\")\"が見つかりません！」";
const char kBoxRandNoClose[] = "コードの実行: エラー表示「関数の\")\"が見つかりません！」";
const char kBoxRandArgs[] = "コードの実行: エラー表示「関数の引数が不正です！」";
const char kBoxBadObject[] = "コードの実行: エラー表示「オブジェクトが認識できません！」";
const char kBoxDivZero[] = "コードの実行: エラー表示「0除算が行われました！」";
const char kBoxBadTarget[] = "コードの実行: エラー表示「代入先が不正です！」";

// A box's text, formatted as the error box formats it (1024 bytes at most).
std::string BoxText(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string BoxText(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  return s;
}

int Fail(const char *kind, const char *text) {
  ErrBoxRepeated(kind, text);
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
  std::weak_ptr<EXPRPLAN> self;  // a shared plan's own reference, for the next command of its text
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
  // The words the last Run evaluated (what it cost).
  int64_t Words() const { return m_nWords; }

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
  int64_t m_nWords = 0;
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

// The plans of the texts that runtime commands hold, one a text: the commands
// a loop expansion copies (thousands of one text) share theirs. A plan is made
// from its text alone, so sharing changes nothing but the memory held. The
// table keys on the plan's own copy of its text, and a plan leaves it when its
// last holder lets it go.
struct SHAREDPLANS {
  std::mutex lock;
  std::unordered_map<std::string_view, EXPRPLAN *> byText;
};
SHAREDPLANS &SharedPlans() {
  static SHAREDPLANS *p = new SHAREDPLANS;  // plans may outlive every static
  return *p;
}

EXPRPLANREF SharedPlan(const std::string &text) {
  SHAREDPLANS &t = SharedPlans();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.byText.find(std::string_view(text));
    if (it != t.byText.end()) {
      EXPRPLANREF p = it->second->self.lock();
      if (p) return p;
      // Its last holder let it go a moment ago: its deleter is on the way.
      t.byText.erase(it);
    }
  }
  EXPRPLAN *raw = new EXPRPLAN;
  ParsePlan(text, *raw);
  EXPRPLANREF plan(raw, [](EXPRPLAN *p) {
    {
      SHAREDPLANS &t = SharedPlans();
      std::lock_guard<std::mutex> lock(t.lock);
      auto it = t.byText.find(std::string_view(p->text));
      if (it != t.byText.end() && it->second == p) t.byText.erase(it);
    }
    delete p;
  });
  raw->self = plan;
  std::lock_guard<std::mutex> lock(t.lock);
  t.byText.emplace(std::string_view(raw->text), raw);
  return plan;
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
    if (PassRepeated(kBoxBadObject, 1)) ErrBoxF("オブジェクト \"%s.\" が認識できません！", plan.strBadObject.c_str());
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
      c.NoteDeathState();
      if (&c != m_pSelf && c.m_nHp < 1 && g_PlayScene) g_PlayScene->m_bKillPending = 1;
      break;
    case EXPRST_MHP:
      ClampValue(c.m_nHp, 1, c.m_EdChara.m_nMhp);
      c.NoteDeathState();
      break;
    case EXPRST_MSP: ClampValue(c.m_nSp, 1, c.m_EdChara.m_nMsp); break;
    case EXPRST_CID: NoteCharaCidChanged(); break;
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
      if (PassRepeated(kBoxDivZero, 1)) ErrBoxF("0除算が行われました！(%s)", m_Text.c_str());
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
      Fail(kBoxBadTarget, "代入先が不正です！");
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
  const bool bBound = Tokenise(bCache, pPlan);
  m_nWords = (int64_t)m_Tokens.size();
  if (!bBound) return 0;
  if (m_Tokens.empty()) return 0;
  int nResult = m_Tokens.back().m_nValue;
  if (!Reduce(nResult)) return 0;
  return nResult;
}

// ---------------------------------------------------------------------------
// Parentheses and functions.

// What one evaluation with parentheses asked of the flat evaluator and of rand,
// and what went wrong, in order: the old way of replacing the groups is checked
// against these steps (g_bCheckExprRebuild).
enum { STEP_FLAT, STEP_RAND, STEP_FAIL, STEP_DEPTH };
struct EXPRSTEP {
  int nKind;
  std::string text;  // the flat text, or the box's text
  int a = 0, b = 0;  // rand's bounds
  int nValue = 0;
};

class cParenEval {
public:
  cParenEval(cCharaBase *pChara, bool bStoredText, EXPRPLANREF *pPlan = nullptr)
      : m_pChara(pChara), m_bStoredText(bStoredText), m_pPlan(pPlan) {}
  int Eval(const std::string &text, int nDepth);

  // The steps of the evaluation are written to pRecord; with pReplay the groups
  // are replaced the old way, and each step is taken from pReplay (checked, not done).
  std::vector<EXPRSTEP> *m_pRecord = nullptr;
  const std::vector<EXPRSTEP> *m_pReplay = nullptr;
  size_t m_nReplayed = 0;
  std::string m_strMismatch;  // the first step the old way took otherwise
  // What the evaluation cost, in 32nds of a unit of the frame's work (about a
  // plain command step's time): a character scanned for parentheses costs 1, a
  // character read into words 4, a word evaluated 4, and a flat evaluation
  // whose words are not kept 48 besides. A short kept text costs nothing beyond its step.
  int64_t m_nCost = 0;

private:
  int EvalLinear(const std::string &text, size_t end, int nDepth);
  int EvalRebuilding(std::string w, int nDepth);
  bool EvalRand(std::string &w, size_t s, size_t open, int nDepth);
  bool RandArgs(const std::string &t, size_t open, size_t end, int nDepth, size_t &close, cVector<int> &args);
  int Flat(const std::string &text, bool bOuter);
  int Rand(int a, int b);
  int FailBox(const char *kind, const std::string &text);
  int Depth();
  const EXPRSTEP *Replayed(int nKind, const std::string &text, int a = 0, int b = 0);
  cCharaBase *m_pChara;
  bool m_bStoredText;  // the outermost text is a stored command's
  EXPRPLANREF *m_pPlan;  // where the outermost text's words are kept
  bool m_bDepthReported = false;
};

// The ) matching the ( at open within t[open, end), or npos.
size_t FindClose(const std::string &t, size_t open, size_t end) {
  int nNest = 0;
  for (size_t i = open; i < end; ++i) {
    if (t[i] == '(') ++nNest;
    else if (t[i] == ')' && --nNest == 0) return i;
  }
  return std::string::npos;
}

const EXPRSTEP *cParenEval::Replayed(int nKind, const std::string &text, int a, int b) {
  static const char *const kKinds[] = {"flat text", "rand", "box", "depth"};
  const EXPRSTEP *p = m_nReplayed < m_pReplay->size() ? &(*m_pReplay)[m_nReplayed] : nullptr;
  ++m_nReplayed;
  if (!m_strMismatch.empty()) return p;
  if (!p || p->nKind != nKind || p->text != text || p->a != a || p->b != b) {
    m_strMismatch = "step " + std::to_string(m_nReplayed) + ": the old way asks " + kKinds[nKind] + " \"" + text +
                    "\" (" + std::to_string(a) + ", " + std::to_string(b) + "), the new way " +
                    (p ? std::string(kKinds[p->nKind]) + " \"" + p->text + "\" (" + std::to_string(p->a) + ", " +
                             std::to_string(p->b) + ")"
                       : std::string("nothing more"));
  }
  return p;
}

// bOuter: the text is the outermost one as it was given (a stored command's own).
int cParenEval::Flat(const std::string &text, bool bOuter) {
  if (m_pReplay) {
    const EXPRSTEP *p = Replayed(STEP_FLAT, text);
    return p ? p->nValue : 0;
  }
  cFlatEval eval(text, m_pChara);
  int v;
  if (bOuter && m_pPlan) {
    // A plan is never changed once made: runtime commands with the same text share it.
    *m_pPlan = SharedPlan(text);
    m_nCost += 4 * (int64_t)text.size();
    v = eval.Run(false, m_pPlan->get());
  } else {
    // A stored text's words are looked up, any other text is read afresh. A
    // group's text is one evaluation more, set up and torn down for a word or
    // two (about 100 ns in release, as a text of hundreds of groups takes).
    const bool bCache = bOuter && m_bStoredText;
    m_nCost += (bOuter ? 48 : 96) + (bCache ? 0 : 4 * (int64_t)text.size());
    v = eval.Run(bCache);
  }
  m_nCost += 4 * eval.Words();
  if (m_pRecord) m_pRecord->push_back({STEP_FLAT, text, 0, 0, v});
  return v;
}

int cParenEval::Rand(int a, int b) {
  if (m_pReplay) {
    const EXPRSTEP *p = Replayed(STEP_RAND, std::string(), a, b);
    return p ? p->nValue : 0;
  }
  int v = RandRange(a < b ? a : b, a < b ? b : a);
  if (m_pRecord) m_pRecord->push_back({STEP_RAND, std::string(), a, b, v});
  return v;
}

int cParenEval::FailBox(const char *kind, const std::string &text) {
  g_bExprError = 1;
  if (m_pReplay) {
    Replayed(STEP_FAIL, text);
    return 0;
  }
  if (m_pRecord) m_pRecord->push_back({STEP_FAIL, text});
  ErrBoxRepeated(kind, text.c_str());
  return 0;
}

int cParenEval::Depth() {
  g_bExprError = 1;
  if (m_pReplay) {
    Replayed(STEP_DEPTH, std::string());
    return 0;
  }
  if (m_pRecord) m_pRecord->push_back({STEP_DEPTH, std::string()});
  // One line an evaluation at most; a stage that asks again and again gets a few.
  if (!m_bDepthReported)
    ReportRepeated("コードの実行: 括弧が深すぎる", "コードの実行: 括弧が %d 段より深いので評価しません", kMaxExprDepth);
  m_bDepthReported = true;
  return 0;
}

int cParenEval::Eval(const std::string &text, int nDepth) {
  if (nDepth > kMaxExprDepth) return Depth();
  // A plan is made only for a flat text: while it is the text's own, the text
  // needs no second look.
  if (nDepth == 0 && m_pPlan && *m_pPlan && (*m_pPlan)->text == text && !m_pReplay) {
    cFlatEval eval(text, m_pChara);
    int v = eval.Run(false, m_pPlan->get());
    m_nCost += 4 * eval.Words();
    if (m_pRecord) m_pRecord->push_back({STEP_FLAT, text, 0, 0, v});
    return v;
  }
  // A text without parentheses (and short, without a NUL) is flat already.
  bool bFlat = text.size() < (size_t)kExprBuffer;
  for (size_t i = 0; bFlat && i < text.size(); ++i) bFlat = text[i] != '(' && text[i] != '\0';
  if (bFlat) return Flat(text, nDepth == 0);
  if (m_pReplay) return EvalRebuilding(text, nDepth);
  // The working text ends at its NUL, within the buffer.
  const void *nul = std::memchr(text.data(), '\0', text.size());
  size_t end = nul ? (size_t)((const char *)nul - text.data()) : text.size();
  if (end > kExprBuffer - 1) end = kExprBuffer - 1;
  return EvalLinear(text, end, nDepth);
}

// rand's arguments in t after the ( at open, each evaluated as it ends (at a ,
// or the closing ) at depth 0; an empty one is skipped); close: that ), or end
// when the text ends first.
bool cParenEval::RandArgs(const std::string &t, size_t open, size_t end, int nDepth, size_t &close,
                          cVector<int> &args) {
  int nNest = 0;
  size_t start = open + 1, i = start;
  for (; i < end; ++i) {
    char c = t[i];
    // A comma inside a nested group is the group's own, as rand(1, rand(2, 3)) reads.
    if (c == '(') ++nNest;
    else if (c == ')' && nNest > 0) --nNest;
    else if (nNest == 0 && (c == ',' || c == ')')) {
      if (i > start) args.push_back(Eval(t.substr(start, i - start), nDepth + 1));
      start = i + 1;
      if (c == ')') break;
    }
  }
  close = i;
  m_nCost += (int64_t)(i - open);
  if (i >= end) {
    FailBox(kBoxRandNoClose, BoxText("関数 %s で\")\"が見つかりません！", g_ExprFuncNames[0].data()));
    return false;
  }
  if (args.size() != 2) {
    FailBox(kBoxRandArgs, BoxText("関数 %s の引数が不正です！", g_ExprFuncNames[0].data()));
    return false;
  }
  return true;
}

// The working text W is out + text[k, end): out holds what was scanned, with
// each group and each rand call already replaced by its value, so that every
// character is looked at a bounded number of times. W keeps the length limit of
// the buffer its old form went through: a replacement that makes it longer cuts
// its end.
int cParenEval::EvalLinear(const std::string &text, size_t end, int nDepth) {
  m_nCost += (int64_t)end;
  std::string out;
  out.reserve(end);
  size_t k = 0, s = 0;  // s: where the current word starts in out
  // The value takes the place of W[s, next) and W is cut to the buffer again.
  auto replace = [&](int v, size_t next) {
    out.resize(s);
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", v);
    out.append(buf, (size_t)std::min<int64_t>(n, (int64_t)(kExprBuffer - 1) - (int64_t)out.size()));
    k = next;
    if (out.size() + (end - k) > (size_t)(kExprBuffer - 1)) end = k + ((size_t)(kExprBuffer - 1) - out.size());
    // Its digits (and sign) are no blank and no parenthesis: the scan goes on after them.
  };
  while (k < end) {
    const char c = text[k];
    if (IsBlank(c)) {
      out.push_back(c);
      ++k;
      s = out.size();
      continue;
    }
    if (c != '(') {
      out.push_back(c);
      ++k;
      continue;
    }
    if (out.size() == s) {
      size_t close = FindClose(text, k, end);
      if (close == std::string::npos) return FailBox(kBoxNoClose, "\")\"が見つかりません！");
      m_nCost += (int64_t)(close - k);
      int v = Eval(text.substr(k + 1, close - k - 1), nDepth + 1);
      replace(v, close + 1);
      continue;
    }
    // A ( inside a word follows a function name; any other word keeps it.
    if (std::string_view(out).substr(s) != g_ExprFuncNames[0]) {
      out.push_back(c);
      ++k;
      continue;
    }
    size_t close;
    cVector<int> args;
    if (!RandArgs(text, k, end, nDepth, close, args)) return 0;
    replace(Rand(args[0], args[1]), close + 1);
  }
  return Flat(out, false);
}

// The old way, kept as the check of the one above: each replacement builds the
// whole working text again (quadratic in the text).
bool cParenEval::EvalRand(std::string &w, size_t s, size_t open, int nDepth) {
  size_t i;
  cVector<int> args;
  if (!RandArgs(w, open, w.size(), nDepth, i, args)) return false;
  int v = Rand(args[0], args[1]);
  w = StrMid(w, 0, (int)s) + DecimalText(v) + StrMid(w, (int)i + 1, -1);
  return true;
}

int cParenEval::EvalRebuilding(std::string w, int nDepth) {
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
      size_t close = FindClose(w, pos, w.size());
      if (close == std::string::npos) return FailBox(kBoxNoClose, "\")\"が見つかりません！");
      int v = Eval(w.substr(pos + 1, close - pos - 1), nDepth + 1);
      w = StrMid(w, 0, (int)s) + DecimalText(v) + StrMid(w, (int)close + 1, -1);
      len = (size_t)StrSyncLength(w);
      pos = s;
      continue;
    }
    size_t nName = pos - s;
    if (std::string_view(w).substr(s, nName) != g_ExprFuncNames[0]) {
      ++pos;
      continue;
    }
    if (!EvalRand(w, s, pos, nDepth)) return 0;
    len = (size_t)StrSyncLength(w);
    pos = s;
  }
  return Flat(w, false);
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

namespace {

// The text evaluated again the old way on the steps the evaluation took: both
// must ask the same flat texts and rand bounds in the same order, and end the same.
void CheckRebuilt(const std::string &strText, cCharaBase *pChara, const std::vector<EXPRSTEP> &steps, int nValue) {
  const int bError = g_bExprError;
  cParenEval old(pChara, true);
  old.m_pReplay = &steps;
  const int nOld = old.Eval(strText, 0);
  g_bExprError = bError;
  std::string why = old.m_strMismatch;
  if (why.empty() && old.m_nReplayed != steps.size())
    why = "the old way took " + std::to_string(old.m_nReplayed) + " steps, the new way " + std::to_string(steps.size());
  if (why.empty() && nOld != nValue) why = "the old way gives " + std::to_string(nOld) + ", the new way " + std::to_string(nValue);
  if (why.empty()) return;
  std::fprintf(stderr, "code evaluations differ for \"%s\": %s\n", strText.c_str(), why.c_str());
  std::abort();
}

}  // namespace

int g_bCheckExprRebuild = 0;

// What a code text pays the frame's work besides its letters and words: its
// evaluation's set-up and its result stored (about 25 ns in release); its
// letters and words are counted a little above what they cost.
constexpr int64_t kTextWork = 25;

int RunCode(const std::string &strText, cCharaBase *pChara, EXPRPLANREF *pPlan) {
  g_bExprError = 0;
  int nHp = pChara ? pChara->m_nHp : 0, nSp = pChara ? pChara->m_nSp : 0;
  cParenEval eval(pChara, true, pPlan);
  std::vector<EXPRSTEP> steps;
  if (g_bCheckExprRebuild) eval.m_pRecord = &steps;
  const int nValue = eval.Eval(strText, 0);
  if (g_bCheckExprRebuild) CheckRebuilt(strText, pChara, steps, nValue);
  SpendFrameWork(eval.m_nCost * 4 / 5 + kTextWork);
  if (g_bExprError) return 0;
  if (pChara && pChara->m_nHp != nHp) pChara->StartHPGauge(pChara->m_nHp - nHp);
  if (pChara && pChara->m_nSp != nSp) pChara->StartSPGauge(pChara->m_nSp - nSp);
  return 1;
}

int64_t CodeWordsBytes(const std::string &strText) {
  // Only a flat text keeps its words (the plan of a runtime command).
  if (strText.size() >= (size_t)kExprBuffer) return 0;
  for (char c : strText)
    if (c == '(' || c == '\0') return 0;
  int64_t nWords = 0;
  bool bInWord = false;
  for (char c : strText) {
    const bool bSep = c == '.' || IsBlank(c);
    if (!bSep && !bInWord) ++nWords;
    bInWord = !bSep;
  }
  // The plan, its block of shared ownership, its copy of the text and its words.
  return (int64_t)(sizeof(EXPRPLAN) + 32 + strText.size() + 1) + nWords * (int64_t)sizeof(EXPRWORD);
}
