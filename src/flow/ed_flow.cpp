#include "flow/ed_flow.h"

#include <algorithm>

#include "core/report.h"
#include "data/common_palette.h"
#include "data/project_links.h"
#include "engine/play_scene.h"
#include "flow/flow_labels.h"

// ---- optional records ----

void CopyMoveRecord(std::shared_ptr<cEdMove> &dst, const std::shared_ptr<cEdMove> &src) {
  dst.reset();
  if (!src) return;
  MakeEdMove(dst);
  *dst = *src;
}

void CopyShotRecord(std::shared_ptr<cEdShot> &dst, const std::shared_ptr<cEdShot> &src) {
  dst.reset();
  if (!src) return;
  MakeEdShot(dst);
  *dst = *src;
}

void CopyCondListRecord(std::shared_ptr<cCondList> &dst, const std::shared_ptr<cCondList> &src) {
  dst.reset();
  if (!src) return;
  MakeCondList(dst);
  *dst = *src;
}

// ---- cEdFlowCmd ----

cEdFlowCmd::cEdFlowCmd() { SetDefault(); }
cEdFlowCmd::cEdFlowCmd(const cEdFlowCmd &src) : cEdFlowCmd() { *this = src; }
cEdFlowCmd::cEdFlowCmd(cEdFlowCmd &&src) : cEdFlowCmd() { *this = std::move(src); }
cEdFlowCmd::~cEdFlowCmd() = default;

cEdFlowCmd &cEdFlowCmd::operator=(const cEdFlowCmd &src) {
  if (this == &src) return *this;
  m_byList = src.m_byList;
  m_byKind = src.m_byKind;
  m_sTime = src.m_sTime;
  m_sTimeAdd = src.m_sTimeAdd;
  m_byParallel = src.m_byParallel;
  m_sSound = src.m_sSound;
  m_bSoundOnScreen = src.m_bSoundOnScreen;
  m_sAnime = src.m_sAnime;
  m_strText = src.m_strText;
  m_nParam = src.m_nParam;
  CopyMoveRecord(m_Move, src.m_Move);
  CopyShotRecord(m_Shot, src.m_Shot);
  CopyCondListRecord(m_CondList, src.m_CondList);
  m_Flow = src.m_Flow;
  return *this;
}

// Moving hands the records over whole; the source is left empty.
cEdFlowCmd &cEdFlowCmd::operator=(cEdFlowCmd &&src) {
  if (this == &src) return *this;
  m_byList = src.m_byList;
  m_byKind = src.m_byKind;
  m_sTime = src.m_sTime;
  m_sTimeAdd = src.m_sTimeAdd;
  m_byParallel = src.m_byParallel;
  m_sSound = src.m_sSound;
  m_bSoundOnScreen = src.m_bSoundOnScreen;
  m_sAnime = src.m_sAnime;
  m_strText = std::move(src.m_strText);
  m_nParam = std::move(src.m_nParam);
  m_Move = std::move(src.m_Move);
  m_Shot = std::move(src.m_Shot);
  m_CondList = std::move(src.m_CondList);
  m_Flow = std::move(src.m_Flow);
  return *this;
}

void cEdFlowCmd::SetDefault() {
  m_byList = 0;
  m_byKind = 0;
  m_sTime = 0;
  m_sTimeAdd = 0;
  m_byParallel = 0;
  m_sSound = 0;
  m_bSoundOnScreen = 1;
  m_sAnime = 0;
  m_strText.clear();
  m_Move.reset();
  m_Shot.reset();
  m_CondList.reset();
  m_Flow.clear();
  m_nParam.clear();
}

void cEdFlowCmd::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_byList);
  AddField(&m_byKind);
  AddField(&m_sTime);
  AddField(&m_sTimeAdd);
  AddField(&m_byParallel);
  AddField(&m_sSound);
  AddField(&m_bSoundOnScreen);
  AddField(&m_sAnime);
  AddString(&m_strText);
}

int cEdFlowCmd::CharaKind() const {
  if (m_byList == 0) return m_byKind < FLOWCMD_COUNT ? m_byKind : -1;
  if (m_byKind == ITEMCMD_NONE) return FLOWCMD_NONE;
  if (m_byKind >= ITEMCMD_FIRSTSHARED && m_byKind < ITEMCMD_COUNT) return m_byKind + kItemCmdKindOffset;
  return -1;
}

int cEdFlowCmd::ParamCount() const {
  if (m_byList == 0) return m_byKind < FLOWCMD_COUNT ? g_FlowCmdKinds[m_byKind].nParams : 0;
  return m_byKind < ITEMCMD_COUNT ? g_ItemCmdKinds[m_byKind].nParams : 0;
}

namespace {

// How deep the command being read lies in command -> flow -> command nesting.
thread_local int t_nCmdNesting = 0;

struct NestingGuard {
  bool bTooDeep;
  NestingGuard() : bTooDeep(++t_nCmdNesting > kMaxFlowNesting) {}
  ~NestingGuard() { --t_nCmdNesting; }
};

// A presence flag and, when set, a new default record read from the file.
template <class T, class MakeFn>
void LoadOptional(std::shared_ptr<T> &p, MakeFn make, cFile &f) {
  int32_t bPresent = f.ReadInt32();
  p.reset();
  if (f.Damaged() || !bPresent) return;
  make(p);
  p->Load(f);
}

template <class T>
void SaveOptional(const std::shared_ptr<T> &p, cFile &f) {
  f.WriteInt32(p ? 1 : 0);
  if (p) p->Save(f);
}

}  // namespace

void cEdFlowCmd::Load(cFile &f) {
  NestingGuard nest;
  if (nest.bTooDeep) {
    // A real project nests an item's flows once; this depth only comes from a damaged file.
    Report("フローの入れ子が %d 段を超えています", kMaxFlowNesting);
    f.SetDamaged();
    return;
  }
  cRecord::Load(f);
  if (f.Damaged()) return;
  LoadOptional(m_Move, MakeEdMove, f);
  LoadOptional(m_Shot, MakeEdShot, f);
  if (g_FileVersion > 763) LoadOptional(m_CondList, MakeCondList, f);
  if (f.Damaged() || !LoadFlowVector(this, m_Flow, f)) return;
  int32_t n = f.ReadInt32();
  if (f.Damaged() || !f.CheckCount(n, sizeof(int32_t))) return;
  m_nParam.assign((size_t)n, 0);
  if (n) f.Read(m_nParam.data(), (size_t)n * sizeof(int32_t));
  if (g_FileVersion < 782) MigrateParams();
  if (!KeepTestPlayFlows()) RemoveTestPlayFlows(m_Flow);
  CheckDbIndex();
}

void cEdFlowCmd::Save(cFile &f) {
  CheckDbIndex();
  cRecord::Save(f);
  SaveOptional(m_Move, f);
  SaveOptional(m_Shot, f);
  SaveOptional(m_CondList, f);
  SaveRecordList(f, m_Flow);
  f.WriteInt32((int32_t)m_nParam.size());
  if (!m_nParam.empty()) f.Write(m_nParam.data(), m_nParam.size() * sizeof(int32_t));
}

// Parameters of older files are brought to the present meaning, step by step
// in rising version order. A step that reads a parameter or a record the
// command does not hold is skipped.
void cEdFlowCmd::MigrateParams() {
  const uint32_t v = g_FileVersion;
  cVector<int32_t> &p = m_nParam;
  const bool bItem = m_byList != 0;
  // The command is chara kind c in a chara list, or item kind i in an item list (-1: never).
  auto is = [&](int c, int i) { return bItem ? (i >= 0 && m_byKind == i) : m_byKind == c; };
  auto has = [&](size_t i) { return p.size() > i; };
  auto resize = [&](size_t n) { p.resize(n, 0); };
  auto insertWithin = [&](int32_t value, size_t i, size_t n) {
    p.resize(n, 0);
    for (size_t k = n - 1; k > i; --k) p[k] = p[k - 1];
    p[i] = value;
  };
  // The status-number shift of ステータスの操作: for the changed status and for a status operand.
  auto shiftStatusOp = [&](int32_t nAbove) {
    if (has(4) && p[0] == 0 && p[3] != 2 && p[4] > nAbove) p[4]++;
    if (has(13) && p[6] == 2 && p[12] != 2 && p[13] > nAbove) p[13]++;
  };

  if (v < 145 && is(17, 2)) resize(9);
  if (v < 166 && is(35, 20)) { resize(2); p[1] = 1; }
  if (v < 168 && is(22, 7)) shiftStatusOp(9);
  if (v < 189 && is(21, 6)) insertWithin(0, 2, 16);
  if (v < 194 && is(31, 16)) insertWithin(1, 6, 15);
  if (v < 195 && (is(29, 14) || is(30, 15))) insertWithin(0, 1, 3);
  if (v < 203 && (is(14, -1) || is(15, -1))) p.clear();
  if (v < 203 && is(16, -1)) resize(4);
  if (v < 203 && is(22, 7)) shiftStatusOp(4);
  if (v < 210 && is(23, 8) && has(1) && p[0] != 2 && p[1] > 5) p[1]++;
  if (v < 219 && is(25, 10) && has(1) && p[0] == 3) p[1] = std::min(p[1] + 1, 119);
  if (v < 220 && is(11, -1) && m_Shot) m_Shot->m_sGraphic = (int16_t)std::min(m_Shot->m_sGraphic + 1, 119);
  if (v < 514 && is(5, -1) && m_Move) { m_Move->m_sAngle = 0; m_Move->m_sAngleAdd = 0; m_Move->m_bAngleMirror = 1; }
  if (v < 545 && is(19, 4)) { resize(18); p[10] = 1; }
  if (v < 545 && is(31, 16)) { resize(15); p[11] = 0; }
  if (v < 546 && is(19, 4) && has(10)) p[10] = (p[0] == 0 || p[0] == 7) ? 1 : 0;
  if (v < 547 && is(19, 4)) { resize(18); p[11] = 0; p[12] = 0; p[13] = 0; p[14] = 1; p[15] = 0; }
  if (v < 547 && is(31, 16)) { resize(15); p[12] = 0; p[13] = 0; }
  if (v < 556 && is(19, 4)) { resize(18); p[16] = 1; }
  if (v < 722 && is(17, 2) && has(0) && p[0] > 1) p[0]++;
  if (v < 723 && is(19, 4)) { resize(18); p[17] = 0; }
  if (v < 723 && is(31, 16)) { resize(15); p[14] = 0; }
  if (v < 726 && is(37, 22)) { resize(5); p[0] = 11; }
  if (v < 727 && is(37, 22) && has(1) && p[0] == 11)
    for (int32_t t : {1, 2, 3, 13, 14, 15, 16})
      if (p[1] > t) p[1]++;
  if (v < 734) {
    // 消滅 came in as chara kind 24, item kind 9; the arrange targets after it moved up too.
    if (bItem ? m_byKind > 8 : m_byKind > 23) m_byKind++;
    if (is(38, 23) && has(0) && p[0] > 23) p[0]++;
  }
  if (v < 747 && is(21, 6)) { resize(16); p[10] = 0; p[11] = 1; p[14] = 0; }
  if (v < 760 && is(16, -1)) { resize(4); p[3] = 0; }
  if (v < 764 && is(16, -1)) { MakeCondList(m_CondList); m_CondList->m_bEnabled = 0; }
  if (v < 767 && is(9, -1) && has(0) && p[0] > 3) p[0] += 6;
  if (v < 767 && is(20, 5) && m_Move && m_Move->m_byPosMode > 1) m_Move->m_byPosMode += 3;
  if (v < 767 && is(21, 6)) insertWithin(0, 0, 16);
  if (v < 767 && is(22, 7)) {
    if (has(3) && p[0] == 0 && p[3] > 1) p[3] += 3;
    if (has(12) && p[6] == 2 && p[12] > 1) p[12] += 3;
  }
  if (v < 767 && is(23, 8) && has(0) && p[0] > 1) p[0] += 3;
}

// The sum of a sword type's frame times (low 16 bits each), capped after every frame.
static int16_t SwordUseTime(int nEntry) {
  int32_t nSum = 0;
  int nFrames = g_DbLink.pfnSwordFrameCount ? g_DbLink.pfnSwordFrameCount(nEntry) : 0;
  for (int i = 0; i < nFrames; ++i) {
    int32_t t = g_DbLink.pfnSwordFrameTime ? g_DbLink.pfnSwordFrameTime(nEntry, i) : 0;
    nSum = std::min<int32_t>(nSum + (int32_t)(uint16_t)(t & 0xFFFF), 9999);
  }
  return (int16_t)nSum;
}

void cEdFlowCmd::CheckDbIndex() {
  if (DbIndexOutside(DBTABLE_ANIME, m_sAnime)) m_sAnime = 0;
  if (DbIndexOutside(DBTABLE_SOUND, m_sSound)) m_sSound = 0;
  m_nParam.resize((size_t)ParamCount(), 0);

  // Commands whose first parameter is a database number: the table and the repair value.
  struct PARAMTABLE {
    int nCharaKind, nTable, nRepair;
  };
  static const PARAMTABLE s_ParamTables[] = {
      {FLOWCMD_CHANGEANIMESET, DBTABLE_ANIMESET, 0},
      {FLOWCMD_RUNANIME, DBTABLE_ANIME, 1},
      {FLOWCMD_RUNEFFECT, DBTABLE_EFFECT, 1},
      {FLOWCMD_RUNCHARAEFFECT, DBTABLE_CHARAEFFECT, 1},
      {FLOWCMD_RUNSCREFFECT, DBTABLE_SCREFFECT, 1},
      {FLOWCMD_SHOWPICTURE, DBTABLE_PICTURE, 1},
      {FLOWCMD_PLAYSOUND, DBTABLE_SOUND, 1},
      {FLOWCMD_PLAYBGM, DBTABLE_BGM, 1},
  };
  const int nKind = CharaKind();
  if (nKind == FLOWCMD_SWORD && m_Shot && DbTableCount(DBTABLE_SWORDTYPE) >= 0) {
    if (DbIndexOutside(DBTABLE_SWORDTYPE, m_Shot->m_byMotion)) m_Shot->m_byMotion = 0;
    m_sTime = SwordUseTime(m_Shot->m_byMotion);
  }
  for (const PARAMTABLE &t : s_ParamTables)
    if (nKind == t.nCharaKind && !m_nParam.empty() && DbIndexOutside(t.nTable, m_nParam.At(0)))
      m_nParam.At(0) = t.nRepair;

  for (auto &flow : m_Flow) flow.CheckDbIndex();
}

// Entries of a palette list: 0 the common palette, 1 the stage palette.
template <class T>
static int PaletteListSize(int nPalette, const cVector<T> &common, const cVector<T> *pStage) {
  if (nPalette == 0) return (int)common.size();
  if (nPalette == 1) return pStage ? (int)pStage->size() : 0;
  return -1;
}

static bool OutsideList(int nIndex, int nSize) { return nSize >= 0 && (nIndex < 0 || nIndex >= nSize); }

void cEdFlowCmd::CheckDefIndex() {
  const int nKind = CharaKind();
  if ((nKind == FLOWCMD_SHOT || nKind == FLOWCMD_SWORD) && m_Shot) {
    // Here 1 names the common and 2 the stage item list.
    int nSize = PaletteListSize(m_Shot->m_byItemPalette - 1, g_CommonPalette.m_Items, g_StagePalette.pItems);
    if (m_Shot->m_byItemPalette >= 1 && OutsideList(m_Shot->m_sItem, nSize)) {
      m_Shot->m_byItemPalette = 0;
      m_Shot->m_sItem = 0;
    }
  }
  if (m_Shot && nKind >= FLOWCMD_SUMMONBLOCK && nKind <= FLOWCMD_SUMMONITEM) {
    int nPal = m_Shot->m_bySummonPalette, nSize = -1;
    if (nKind == FLOWCMD_SUMMONBLOCK) nSize = PaletteListSize(nPal, g_CommonPalette.m_Blocks, g_StagePalette.pBlocks);
    if (nKind == FLOWCMD_SUMMONCHARA) nSize = PaletteListSize(nPal, g_CommonPalette.m_Charas, g_StagePalette.pCharas);
    if (nKind == FLOWCMD_SUMMONITEM) nSize = PaletteListSize(nPal, g_CommonPalette.m_Items, g_StagePalette.pItems);
    if (OutsideList(m_Shot->m_sSummonIndex, nSize)) m_Shot->m_sSummonIndex = 1;
  }
  if (nKind == FLOWCMD_GETITEM && m_nParam.size() >= 2) {
    int nSize = PaletteListSize(m_nParam.At(0), g_CommonPalette.m_Items, g_StagePalette.pItems);
    if (OutsideList(m_nParam.At(1), nSize)) m_nParam.At(1) = 1;
  }
  for (auto &flow : m_Flow) flow.CheckDefIndex();
}

// ---- cEdFlow ----

cEdFlow::cEdFlow() {}
cEdFlow::cEdFlow(const cEdFlow &src) : cRecord() { *this = src; }
cEdFlow::cEdFlow(cEdFlow &&src) noexcept : cRecord() { *this = std::move(src); }
cEdFlow &cEdFlow::operator=(const cEdFlow &src) = default;
cEdFlow &cEdFlow::operator=(cEdFlow &&src) noexcept = default;
cEdFlow::~cEdFlow() = default;

void cEdFlow::BuildFieldTable(int nVersion) {
  ClearTables();
  AddField(&m_byId);
  AddField(&m_byGroup);
  AddField(&m_bTestPlayOnly);
  AddField(&m_byCondMode);
  AddField(&m_bCondOnce);
  AddField(&m_byTrigger);
  AddField(&m_bBindPartner, 1, nVersion >= 762);
  AddField(&m_byPartnerSlot, 1, nVersion >= 767);
  AddField(&m_byKeyGap);
  AddField(&m_byKeyMode);
  AddString(&m_strName, 1, nVersion > 675);
}

void cEdFlow::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  if (!LoadCondVector(this, m_Cond, f) || !LoadKeyCondVector(this, m_KeyCond, f) ||
      !LoadFlowCmdVector(this, m_Cmd, f))
    return;
  const uint32_t v = g_FileVersion;
  if (v < 782) {
    // Trigger kinds were inserted over the versions; each step sees the one before.
    if (v <= 131 && (int8_t)m_byTrigger >= 11) m_byTrigger++;
    if (v < 163 && m_byTrigger != 0) m_byGroup = 0;
    if (v < 164 && (int8_t)m_byTrigger >= 5) m_byTrigger += 2;
    if (v < 762 && (int8_t)m_byTrigger >= 18) m_byTrigger += 3;
  }
  m_strName.clear();
  CheckDbIndex();
}

void cEdFlow::Save(cFile &f) {
  CheckDbIndex();
  cRecord::Save(f);
  SaveRecordList(f, m_Cond);
  SaveRecordList(f, m_KeyCond);
  SaveRecordList(f, m_Cmd);
}

void cEdFlow::CheckDbIndex() {
  for (auto &cmd : m_Cmd) cmd.CheckDbIndex();
}

void cEdFlow::CheckDefIndex() {
  for (auto &cmd : m_Cmd) cmd.CheckDefIndex();
}

bool cEdFlow::IsEmpty() const {
  return m_byId == 0 && m_byTrigger == 0 && m_byGroup == 0 && m_Cond.empty() && m_KeyCond.empty() && m_Cmd.empty();
}

// ---- lists ----

// A flow body holds at least its two block counts and its three list counts;
// a command its two block counts, two presence flags and two list counts.
static constexpr size_t kMinFlowBytes = 20;
static constexpr size_t kMinFlowCmdBytes = 24;

bool LoadFlowVector(cRecord *, cVector<cEdFlow> &vec, cFile &f) { return LoadRecordList(f, vec, kMinFlowBytes); }

bool LoadFlowCmdVector(cRecord *, cVector<cEdFlowCmd> &vec, cFile &f) {
  return LoadRecordList(f, vec, kMinFlowCmdBytes);
}

void RemoveTestPlayFlows(cVector<cEdFlow> &vec) {
  vec.erase(std::remove_if(vec.begin(), vec.end(), [](const cEdFlow &fl) { return fl.m_bTestPlayOnly != 0; }),
            vec.end());
}

// ---- loop expansion ----

static bool IsLoopCmd(const cEdFlowCmd &c) {
  return (c.m_byList == 0 && c.m_byKind == FLOWCMD_LOOP) || (c.m_byList != 0 && c.m_byKind == ITEMCMD_LOOP);
}

namespace {

// How many commands a loop repeats and how often, read from its parameters.
void LoopParams(const cEdFlowCmd &loop, int64_t &nCount, int64_t &nLength) {
  const cVector<int32_t> &p = loop.m_nParam;
  nCount = p.size() >= 1 ? p.At(0) : 0;
  nLength = p.size() >= 2 ? p.At(1) : 0;
}

// A command with the commands of the flows it carries, and theirs.
int64_t CmdWeight(const cEdFlowCmd &c) {
  int64_t n = 1;
  for (const cEdFlow &f : c.m_Flow)
    for (const cEdFlowCmd &sub : f.m_Cmd) n += CmdWeight(sub);
  return n;
}

// The commands carried along by expansion, with all they carry, stop here: a
// loop of a command that carries long flows would otherwise copy them over and over.
constexpr int64_t kMaxExpandedWeight = int64_t(1) << 16;

}  // namespace

int ExpandLoopCmd(cVector<cEdFlowCmd> &vec) {
  auto it = std::find_if(vec.begin(), vec.end(), IsLoopCmd);
  if (it == vec.end()) return 0;
  const int64_t j = it - vec.begin();
  const int64_t size = (int64_t)vec.size();
  int64_t nCount, f;
  LoopParams(*it, nCount, f);
  if (j + f >= size) f = size - j - 1;
  if (f > 0 && nCount > 1) {
    // The repeated block may not take the list, without its loop command, past its bound.
    const int64_t nCopies = std::min(nCount - 1, std::max<int64_t>(0, (kMaxExpandedCmds - (size - 1)) / f));
    cVector<cEdFlowCmd> block(vec.begin() + j + 1, vec.begin() + j + 1 + f);
    cVector<cEdFlowCmd> repeated;
    repeated.reserve((size_t)(nCopies * f));
    for (int64_t k = 0; k < nCopies; ++k) repeated.insert(repeated.end(), block.begin(), block.end());
    vec.reserve((size_t)(size + nCopies * f));
    vec.insert(vec.begin() + j + 1, std::make_move_iterator(repeated.begin()),
               std::make_move_iterator(repeated.end()));
  }
  vec.erase(vec.begin() + j);
  return 1;
}

namespace {

// The places of the list's commands in the list its loops expand to (each
// place a command of the list as it stands); true when the expansion was cut.
bool ExpansionOrder(const cVector<cEdFlowCmd> &vec, cVector<int> &order) {
  // The passes of ExpandLoopCmd, each expanding the first loop left, are made
  // on the commands' places in the list as it stood: a pass then moves and
  // copies numbers, and each command is copied once, when the list is made.
  cVector<int64_t> weight(vec.size());
  for (size_t i = 0; i < vec.size(); ++i) weight[i] = CmdWeight(vec[i]);
  order.assign(vec.size(), 0);
  int64_t nWeight = 0;
  for (size_t i = 0; i < vec.size(); ++i) {
    order[i] = (int)i;
    nWeight += weight[i];
  }
  bool bCut = false;
  int64_t nFrom = 0;  // no loop stands before this place
  int nPasses = 0;
  for (; nPasses < kMaxExpandedCmds; ++nPasses) {
    int64_t j = nFrom;
    const int64_t size = (int64_t)order.size();
    while (j < size && !IsLoopCmd(vec[order[j]])) ++j;
    if (j == size) break;
    int64_t nCount, f;
    LoopParams(vec[order[j]], nCount, f);
    if (j + f >= size) f = size - j - 1;
    if (f > 0 && nCount > 1) {
      // The repeated block may not take the list, without its loop command, past its bounds.
      int64_t nCopies = nCount - 1;
      const int64_t nRoom = std::max<int64_t>(0, (kMaxExpandedCmds - (size - 1)) / f);
      int64_t nBlockWeight = 0;
      for (int64_t k = j + 1; k <= j + f; ++k) nBlockWeight += weight[order[k]];
      const int64_t nWeightRoom = std::max<int64_t>(0, (kMaxExpandedWeight - nWeight) / nBlockWeight);
      if (nCopies > std::min(nRoom, nWeightRoom)) {
        nCopies = std::min(nRoom, nWeightRoom);
        bCut = true;
      }
      // The copies are laid in place after the block, number by number (a
      // loop of thousands of one command is thousands of stores, not inserts).
      const cVector<int> block(order.begin() + j + 1, order.begin() + j + 1 + f);
      order.insert(order.begin() + j + 1 + f, (size_t)(nCopies * f), 0);
      int *pOut = order.data() + j + 1 + f;
      for (int64_t k = 0; k < nCopies; ++k)
        for (int64_t b = 0; b < f; ++b) *pOut++ = block[(size_t)b];
      nWeight += nCopies * nBlockWeight;
    }
    nWeight -= weight[order[j]];
    order.erase(order.begin() + j);
    nFrom = j;
  }
  // A loop whose block is only another loop would copy itself for ever: the
  // passes are bounded like the length, and the loops left after them are dropped.
  if (nPasses == kMaxExpandedCmds) {
    auto end = std::remove_if(order.begin(), order.end(), [&](int i) { return IsLoopCmd(vec[i]); });
    if (end != order.end()) bCut = true;
    order.erase(end, order.end());
  }
  return bCut;
}

}  // namespace

int64_t SumOfExpanded(const cVector<cEdFlowCmd> &vec, const std::function<int64_t(const cEdFlowCmd &)> &value) {
  cVector<int64_t> each(vec.size());
  for (size_t i = 0; i < vec.size(); ++i) each[i] = value(vec[i]);
  int64_t nSum = 0;
  if (std::none_of(vec.begin(), vec.end(), IsLoopCmd)) {
    for (int64_t v : each) nSum += v;
    return nSum;
  }
  cVector<int> order;
  ExpansionOrder(vec, order);
  for (int i : order) nSum += each[(size_t)i];
  return nSum;
}

void ExpandLoopCmds(cVector<cEdFlowCmd> &vec) {
  if (std::none_of(vec.begin(), vec.end(), IsLoopCmd)) return;
  cVector<int> order;
  const bool bCut = ExpansionOrder(vec, order);
  // The last place of each command takes it; the others take copies.
  cVector<int> last(vec.size(), -1);
  for (int k = 0; k < (int)order.size(); ++k) last[order[k]] = k;
  cVector<cEdFlowCmd> out;
  out.reserve(order.size());
  for (int k = 0; k < (int)order.size(); ++k) {
    if (last[order[k]] == k) out.push_back(std::move(vec[order[k]]));
    else out.push_back(vec[order[k]]);
  }
  vec.swap(out);
  // A flow that is built again and again (a flow change every step) cuts every time: it is said once a stage.
  if (bCut && FirstOverBound(PLAYBOUND_LOOPEXPANSION))
    Report("ループの展開を %d コマンドで打ち切りました", kMaxExpandedCmds);
}
