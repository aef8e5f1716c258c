// Stored flows and commands: a flow is a trigger, conditions, a key sequence
// and a list of commands; an item carries a plain list of item commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/containers.h"
#include "core/record.h"
#include "flow/cond.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"

class cEdFlow;

// One stored command. Its three optional records are its own: copying a
// command makes new records, so no two commands ever share one.
class cEdFlowCmd : public cRecord {
public:
  cEdFlowCmd();
  cEdFlowCmd(const cEdFlowCmd &src);
  cEdFlowCmd(cEdFlowCmd &&src);
  cEdFlowCmd &operator=(const cEdFlowCmd &src);
  cEdFlowCmd &operator=(cEdFlowCmd &&src);
  ~cEdFlowCmd() override;

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  // Database numbers, the parameter count and the sword use time into range.
  void CheckDbIndex();
  // Palette-definition numbers into range (after the palettes are loaded).
  void CheckDefIndex();

  // The chara-flow kind this command runs as: item kind n >= 2 is chara kind
  // n + 15; -1 for the item command フローの変更 and kinds outside the tables.
  int CharaKind() const;
  // The kind's integer-parameter count, 0 for a kind outside its table.
  int ParamCount() const;

  uint8_t m_byList = 0;
  uint8_t m_byKind = 0;
  int16_t m_sTime = 0;
  int16_t m_sTimeAdd = 0;
  uint8_t m_byParallel = 0;
  int16_t m_sSound = 0;
  uint8_t m_bSoundOnScreen = 1;
  int16_t m_sAnime = 0;
  std::string m_strText;
  std::shared_ptr<cEdMove> m_Move;
  std::shared_ptr<cEdShot> m_Shot;
  std::shared_ptr<cCondList> m_CondList;
  cVector<cEdFlow> m_Flow;
  cVector<int32_t> m_nParam;

private:
  void MigrateParams();
};

// One stored flow.
class cEdFlow : public cRecord {
public:
  cEdFlow();
  cEdFlow(const cEdFlow &src);
  // A chara's flows shift in their vector as flows come and go: a moved flow
  // keeps its commands and key conditions where they were, so the runtime's
  // pointers into them stay good and only the flow's own address changes.
  cEdFlow(cEdFlow &&src) noexcept;
  cEdFlow &operator=(const cEdFlow &src);
  cEdFlow &operator=(cEdFlow &&src) noexcept;
  ~cEdFlow() override;

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  void CheckDbIndex();
  void CheckDefIndex();
  // No ID, trigger 0, no group, and no conditions, key conditions or commands.
  bool IsEmpty() const;

  uint8_t m_byId = 0;
  uint8_t m_byGroup = 0;
  uint8_t m_bTestPlayOnly = 0;
  uint8_t m_byCondMode = 0;
  uint8_t m_bCondOnce = 0;
  uint8_t m_byTrigger = 0;
  uint8_t m_bBindPartner = 0;
  uint8_t m_byPartnerSlot = 0;
  uint8_t m_byKeyGap = 3;
  uint8_t m_byKeyMode = 0;
  std::string m_strName;
  cVector<cCond> m_Cond;
  cVector<cKeyCond> m_KeyCond;
  cVector<cEdFlowCmd> m_Cmd;
};

// List readers: a count, then that many default records, each loaded. False
// when the stream is damaged (also when flows nest deeper than a file may).
bool LoadFlowVector(cRecord *pOwner, cVector<cEdFlow> &vec, cFile &f);
bool LoadFlowCmdVector(cRecord *pOwner, cVector<cEdFlowCmd> &vec, cFile &f);

// Erases every flow marked test-play-only, keeping the others in order.
void RemoveTestPlayFlows(cVector<cEdFlow> &vec);

// Expands the first loop command of the vector in place: 1, or 0 when none is left.
int ExpandLoopCmd(cVector<cEdFlowCmd> &vec);
// Expands every loop command, outer loops first.
void ExpandLoopCmds(cVector<cEdFlowCmd> &vec);
// The sum of the value over the commands the list holds once its loops are
// expanded, found without copying a command.
int64_t SumOfExpanded(const cVector<cEdFlowCmd> &vec, const std::function<int64_t(const cEdFlowCmd &)> &value);

// Assign one command's optional record from another's as a new record.
void CopyMoveRecord(std::shared_ptr<cEdMove> &dst, const std::shared_ptr<cEdMove> &src);
void CopyShotRecord(std::shared_ptr<cEdShot> &dst, const std::shared_ptr<cEdShot> &src);
void CopyCondListRecord(std::shared_ptr<cCondList> &dst, const std::shared_ptr<cCondList> &src);

// How deep command -> flow -> command may nest in a file, and how long one
// command list may grow by loop expansion; past these the file is refused and
// the expansion stops, each with a line in the report log.
constexpr int kMaxFlowNesting = 16;
constexpr int kMaxExpandedCmds = 4096;
