/*
 * Builds a small palette in memory from plain records and saves it through the palette's own
 * SaveFile. Static helpers each return one finished block, character or item, and
 * MakeDemoCommonPalette gathers them in order. Flow commands for characters go through DemoCmd,
 * which sizes their parameter list first, while the item's command is filled by hand.
 */
#include "demo_palette.h"

#include <string>

#include "flow/flow_labels.h"

static cEdBlock DemoBlock(const char *name, int16_t graphic, uint8_t hitMode, uint8_t layer) {
  cEdBlock b;
  b.m_strName = name;
  b.m_sGraphic = graphic;
  b.m_byHitMode = hitMode;
  b.m_byLayer = layer;
  return b;
}

// The parameter list is sized from g_FlowCmdKinds and zeroed, so kind must be a valid index there
// and callers can then set entries by At.
static cEdFlowCmd DemoCmd(uint8_t kind, int16_t time = 0) {
  cEdFlowCmd c;
  c.m_byKind = kind;
  c.m_sTime = time;
  c.m_nParam.assign((size_t)g_FlowCmdKinds[kind].nParams, 0);
  return c;
}

static cEdChara DemoHero() {
  cEdChara c;
  c.m_strName = "主人公";
  c.m_byControl = 0;
  c.m_byFacing = 1;
  c.m_sGraphic = 1;
  c.m_nMhp = 3;
  c.m_nMsp = 1;
  // Button 1 fires a straight shot.
  cEdFlow shoot;
  shoot.m_byId = 1;
  cKeyCond key;
  key.m_byKeyState.At(11) = 1;
  shoot.m_KeyCond.push_back(key);
  cEdFlowCmd shot = DemoCmd(FLOWCMD_SHOT, 3);
  // Creates the shot record that the following lines write through, so it has to come first.
  MakeEdShot(shot.m_Shot);
  shot.m_Shot->m_byCount = 1;
  shot.m_Shot->m_sGraphic = 1;
  shot.m_Shot->m_sSpeed = 60;
  shot.m_Shot->m_nPower = 1;
  shot.m_Shot->m_bLifeLimit = 1;
  shot.m_Shot->m_sLife = 10;
  shoot.m_Cmd.push_back(shot);
  c.m_Flows.push_back(shoot);
  return c;
}

static cEdChara DemoEnemy() {
  cEdChara c;
  c.m_strName = "敵";
  c.m_byControl = 1;
  c.m_sGraphic = 2;
  c.m_byFixedFacing = 0;
  c.m_nMhp = 2;
  c.m_nPower = 1;
  c.m_nGetsc = 100;
  // Walk ahead, then rest a moment.
  cEdFlow walk;
  walk.m_byId = 1;
  walk.m_byTrigger = FLOWTRIGGER_ALWAYS;
  cEdFlowCmd move = DemoCmd(FLOWCMD_STRAIGHTMOVE, 20);
  MakeEdMove(move.m_Move);
  move.m_Move->m_byDir = 0;
  move.m_Move->m_sSpeed = 8;
  walk.m_Cmd.push_back(move);
  walk.m_Cmd.push_back(DemoCmd(FLOWCMD_WAIT, 5));
  c.m_Flows.push_back(walk);
  // Turn away from a block it walks into.
  cEdFlow turn;
  turn.m_byId = 2;
  turn.m_byTrigger = FLOWTRIGGER_BLOCK_LR;
  cEdFlowCmd face = DemoCmd(FLOWCMD_CHANGEFACING);
  face.m_nParam.At(0) = 11;
  turn.m_Cmd.push_back(face);
  c.m_Flows.push_back(turn);
  return c;
}

static cEdItem DemoItem() {
  cEdItem i;
  i.m_strName = "コイン";
  i.m_sGraphic = 1;
  i.m_byTakeKind = 0;
  cEdFlowCmd sound;
  sound.m_byList = 1;
  // Item commands store their kind less kItemCmdKindOffset, so the character-flow constant can't
  // be used as it is.
  sound.m_byKind = FLOWCMD_PLAYSOUND - kItemCmdKindOffset;
  sound.m_nParam.assign(1, 1);
  i.m_Cmds.push_back(sound);
  return i;
}

cCommonPalette MakeDemoCommonPalette() {
  cCommonPalette pal;
  pal.m_Blocks.push_back(DemoBlock("地面", 1, 1, 0));
  pal.m_Blocks.push_back(DemoBlock("トゲ", 2, 2, 0));
  pal.m_Blocks.push_back(DemoBlock("草", 3, 0, 1));
  pal.m_Charas.push_back(DemoHero());
  pal.m_Charas.push_back(DemoEnemy());
  pal.m_Items.push_back(DemoItem());
  return pal;
}

bool WriteDemoCommonPalette(const char *dir) {
  // Replaces only a zero version; one the caller has already set, as WriteDemoRecords does, stays
  // in force for the save.
  if (g_DataVersion == 0) g_DataVersion = kDataVersion;
  cCommonPalette pal = MakeDemoCommonPalette();
  std::string path = std::string(dir) + "/CommonPalette.ccolx";
  return pal.SaveFile(path.c_str()) == 1;
}
