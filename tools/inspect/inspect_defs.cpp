// Member names of the block, chara and item definitions for the inspector.
#include "data/ed_block.h"
#include "data/ed_chara.h"
#include "data/ed_item.h"
#include "inspect.h"

// n.F(m_sX) becomes n.Field(&r.m_sX, "m_sX"), so a variable named r must be in scope. The spelling
// is more than a label, since its prefix decides how FormatElement reads the value.
#define F(m) Field(&r.m, #m)

// The frame that every definition begins with; its position (and a chara's
// item link) follows the field block in the file.
static void Frame(cDump::cNames &n, cEdDef &r) {
  // The order of the names has no effect on the output, which follows the record's own field
  // table.
  n.F(m_bySrcKind).F(m_sSrcIndex).F(m_strName).F(m_byCondMode).F(m_byCondOnce);
}

static void FrameLists(const std::string &prefix, cEdDef &r, cDump &d) {
  // Read straight from the members instead of through the name map. The describers call this after
  // Record, so these lines come after the fields.
  d.Line(prefix + "m_sX", std::to_string(r.m_sX));
  d.Line(prefix + "m_sY", std::to_string(r.m_sY));
  d.IntList(prefix, "m_InheritFlags", r.m_InheritFlags);
  d.Line(prefix + "m_Conds.count", std::to_string(r.m_Conds.size()));
}
void DescribeBlock(const std::string &prefix, cRecord &rec, cDump &d) {
  // The cast is not checked at run time, so the caller must pass a cEdBlock. The names hold
  // addresses inside this one object, which is why n is built anew on each call.
  cEdBlock &r = static_cast<cEdBlock &>(rec);
  cDump::cNames n;
  Frame(n, r);
  n.F(m_sGraphic);
  n.F(m_byGraphicKind);
  n.F(m_sGraphicRow);
  n.F(m_byLayer);
  n.F(m_byHidden);
  n.F(m_bySpecialIconShow);
  n.F(m_sSpecialIcon);
  n.F(m_byHitMode);
  // The m_c prefix makes this print as a signed byte, so -1 shows as -1 and not as 255.
  n.F(m_cExemptGroup);
  n.F(m_byEffect);
  n.F(m_nEffectX);
  n.F(m_byItemKind);
  n.F(m_sItemIndex);
  n.F(m_byProtected);
  // The names must be in n before this call. A field left out above still prints, but as field[i],
  // and a 4-byte one then shows as a signed integer whatever its real type.
  d.Record(prefix, r, n);
  FrameLists(prefix, r, d);
}

void DescribeChara(const std::string &prefix, cRecord &rec, cDump &d) {
  cEdChara &r = static_cast<cEdChara &>(rec);
  cDump::cNames n;
  Frame(n, r);
  n.F(m_byFacing);
  n.F(m_cCloneCount);
  n.F(m_sCloneXBase);
  n.F(m_sCloneXStep);
  n.F(m_sCloneYBase);
  n.F(m_sCloneYStep);
  n.F(m_byCloneXMirror);
  n.F(m_byCloneYMirror);
  n.F(m_sGraphic);
  n.F(m_byGraphicKind);
  n.F(m_sGraphicRow);
  n.F(m_sAnimeSet);
  n.F(m_byZ);
  n.F(m_byTransparent);
  n.F(m_sCharaEffect);
  n.F(m_byCharaEffectMode);
  n.F(m_byCharaEffectLoop);
  n.F(m_sDeathEffect);
  n.F(m_byDeathEffectMode);
  n.F(m_byMarkShow);
  n.F(m_sMark);
  n.F(m_byControl);
  n.F(m_byPlayerNo);
  n.F(m_byGroup);
  n.F(m_byCid);
  n.F(m_byFly);
  n.F(m_byFixedFacing);
  n.F(m_byInvincible);
  n.F(m_byInvincibleBlink);
  n.F(m_byBlockChara);
  n.F(m_byGiant);
  n.F(m_bySyncScroll);
  n.F(m_bySightShape);
  n.F(m_bySight);
  n.F(m_nMhp);
  n.F(m_nMsp);
  n.F(m_sStop);
  n.F(m_byHitRange);
  n.F(m_nPower);
  n.F(m_cImp);
  n.F(m_sAttackEffect);
  n.F(m_nDef);
  n.F(m_byImpd);
  n.F(m_nGetsc);
  n.F(m_bySpare);
  n.F(m_byGroupLink);
  n.F(m_sGroupNo);
  n.F(m_byActiveArea);
  n.F(m_byActivation);
  d.Record(prefix, r, n);
  FrameLists(prefix, r, d);
  d.Line(prefix + "m_nItemLink", std::to_string(r.m_nItemLink));
  // Just the number of flows is printed here, not their contents.
  d.Line(prefix + "m_Flows.count", std::to_string(r.m_Flows.size()));
}

void DescribeItem(const std::string &prefix, cRecord &rec, cDump &d) {
  cEdItem &r = static_cast<cEdItem &>(rec);
  cDump::cNames n;
  Frame(n, r);
  n.F(m_sSpare1);
  n.F(m_sSpare2);
  n.F(m_sGraphic);
  n.F(m_byGraphicKind);
  n.F(m_sGraphicRow);
  n.F(m_byZ);
  n.F(m_byHidden);
  n.F(m_bySpecialIconShow);
  n.F(m_sSpecialIcon);
  n.F(m_byTakePicture);
  n.F(m_byTakeKind);
  n.F(m_byGiant);
  n.F(m_sSound);
  d.Record(prefix, r, n);
  FrameLists(prefix, r, d);
  // As with a chara's flows, the commands are counted but not listed.
  d.Line(prefix + "m_Cmds.count", std::to_string(r.m_Cmds.size()));
}

