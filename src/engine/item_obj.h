// An item on the stage, carried by a chara, or made for a moment to hand an
// item definition to the hero; it runs its command list on the hero who takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "data/ed_item.h"
#include "engine/stage_obj.h"

struct DDSURFACEDATA;
class cHero;

class cItemObj : public cStageObj {
public:
  cItemObj();
  cItemObj(const cItemObj &src);
  cItemObj &operator=(const cItemObj &src);
  ~cItemObj() override;

  void ScaleHitBoxes(int a) override;
  int RescaleY(int a, int b) override;

  // The item made from a definition, which is only read: a palette entry
  // (of a summon or a take) is given as it stands, never copied whole.
  void InitFromDef(int nId, cEdItem *pDef, int bCarried);
  int PlaceAtBlock(int col, int row);
  void Draw(DDSURFACEDATA *pDst, int bPaused);

  // The item's commands, their loops expanded. Nothing in play writes an
  // item's commands (the arrangements change a copy of the one they run on),
  // so one list serves the item's copies and every item a stage makes from the
  // same palette entry: a summon of thousands holds it once.
  const cVector<cEdFlowCmd> &Cmds() const;
  const std::shared_ptr<const cVector<cEdFlowCmd>> &SharedCmds() const { return m_pCmds; }

  // The definition without its commands, which Cmds holds.
  cEdItem m_EdItem;
  int m_bCarried = 0;

private:
  void HoldBytes();

  std::shared_ptr<const cVector<cEdFlowCmd>> m_pCmds;
  int64_t m_nBytes = 0;  // what this item holds of its own, in g_nItemBytesHeld
};

// What the items of play hold of their own (their records and definitions;
// the shared command lists apart): a summon stops making items past
// kMaxItemBytes, as a stage of items with huge condition lists or names would
// otherwise fill the memory long before the count of items is reached.
extern int64_t g_nItemBytesHeld;
constexpr int64_t kMaxItemBytes = int64_t(256) << 20;
// The bytes an item made from the definition would hold.
int64_t ItemObjBytes(const cEdItem &def);

// The expanded command lists of the palette entries that made items in this
// stage, by entry; an entry whose list was replaced since is expanded again.
struct ITEMCMDSHARE {
  struct ENTRY {
    const cEdFlowCmd *pData = nullptr;
    size_t nSize = 0;
    uint32_t nUses = 0;
    std::shared_ptr<const cVector<cEdFlowCmd>> pCmds;
  };
  std::unordered_map<const cEdItem *, ENTRY> byDef;
};

// 1: every item made from a shared list also expands its definition again and
// compares the two, and every take compares its list before and after its
// commands ran; a difference ends the program with both (for the tests and the
// play fuzzer).
extern int g_bCheckItemCmds;

// What building an item costs the frame's work: the item itself (its record
// made, placed and put in the list: about 1,000 ns an item in release where a
// summon of thousands takes new memory, 200 where it is reused), and each
// command copied or expanded for a list not yet shared (about 40 ns an element
// in release).
constexpr int64_t kItemBuiltWork = 1000;
constexpr int64_t kItemCmdBuiltWork = 40;
// Each appear condition the item's copy of its definition holds (a record of
// its own, copied with it: about 80 ns in release for a summon of thousands).
constexpr int64_t kItemCondCopyWork = 80;

// Runs the item's commands on the hero; the list is kept while they run, as a
// command may remove the item it came from.
int RunItemObjCmds(const cItemObj &item, cHero &hero);

// The pattern of every item: frame 0 and frame 1 for 15 ticks each, in turn.
extern const ANIMETABLEROW *const g_ItemPattern[];

// The item commands by kind; 0 goes on with the next command, anything else stops the list.
typedef int (*ITEMCMDEXEC)(cHero *pHero, cEdFlowCmd *pCmd);
constexpr int kItemCmdKinds = 25;
extern const ITEMCMDEXEC g_ItemCmdExecTable[kItemCmdKinds];
// Runs the table entry of the command's kind; a kind outside the table does nothing.
int ExecItemCmd(cHero *pHero, cEdFlowCmd *pCmd);

class cCharaBase;
int CmdChangeFlow(cCharaBase *pChara, cEdFlowCmd *pCmd, int bRunNow);
