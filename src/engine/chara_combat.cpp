/*
 * Resolves hits on charas, runs a chara's death, and keeps the links by which charas and attacks
 * point at one another. A hit turns power and defence into an HP change, then adds the hit effect
 * and the impact; separate calls fire the flows. Links are two-sided: one object has the pointer
 * and the other a record of it, so Detach can null the pointers to a dying chara. Removed records
 * can leave holes that are closed up later. The rest handles flow animations and finds charas by
 * id.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/stage_data.h"
#include "engine/attack_obj.h"
#include "engine/chara.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"

// ---- invincibility ----

void cCharaBase::StartInvTimer() {
  // The product is taken in 64 bits and clamped, so a long wait times a large frame factor stops
  // at INT_MAX instead of overflowing.
  int64_t k = g_StageData.m_nFrameFactor;
  int wait = m_nCtrl == 0 ? g_StageData.m_nHeroDamageWait : g_StageData.m_nCharaDamageWait;
  m_nInvTimer = ClampInt64(k * wait, INT_MIN, INT_MAX);
}

void cCharaBase::StartInvFrom(int otherId) {
  StartInvTimer();
  int64_t k = g_StageData.m_nFrameFactor;
  // This second wait holds against otherId alone, while the timer started above holds against
  // everyone.
  int wait = m_nCtrl == 0 ? g_StageData.m_nHeroSameHitWait : g_StageData.m_nCharaSameHitWait;
  m_lstInvFrom.Add(otherId, ClampInt64(k * wait, INT_MIN, INT_MAX));
}

void cCharaBase::TickInvincibility() {
  if (--m_nInvTimer < 0) m_nInvTimer = 0;
  m_lstInvFrom.Tick();
}

bool cCharaBase::IsInvincibleTo(int otherId) const { return m_nInvTimer > 0 || m_lstInvFrom.Holds(otherId); }

// ---- damage ----

// Power less defence for a positive power, kept within 0..999999; a negative
// power (a healing body) is not reduced.
static int DamageOf(int power, int def) {
  if (power <= 0) return power;
  // Power 30 against defence 50 gives -20, which becomes 0; a defence of -10 raises it to 40.
  return ClampInt64((int64_t)power - def, 0, 999999);
}

bool cCharaBase::DamageByChara(cCharaBase &other) {
  int dmg = DamageOf(other.m_EdChara.m_nPower, m_EdChara.m_nDef);
  // AddHP takes a change, so damage 25 goes in as -25 and healing power -25 as +25. INT_MIN has no
  // positive counterpart in an int, so INT_MAX is used for it.
  bool died = AddHP(dmg == INT_MIN ? INT_MAX : -dmg, false, true);
  if (other.m_EdChara.m_sAttackEffect)
    AddHitEffect(other.m_EdChara.m_sAttackEffect, m_rcHitArea, other.m_rcHitArea, (int8_t)other.m_EdChara.m_byGiant);
  ApplyBodyImpact(other);
  return died;
}

bool cCharaBase::DamageByAttack(cAttackObj &attack) {
  int dmg = DamageOf(attack.GetPower(), m_EdChara.m_nDef);
  bool died = AddHP(dmg == INT_MIN ? INT_MAX : -dmg, false, true);
  if (attack.m_EdShot.m_sHitEffect) {
    const HITRECT r = {attack.m_dHitL, attack.m_dHitT, attack.m_dHitR, attack.m_dHitB};
    AddHitEffect(attack.m_EdShot.m_sHitEffect, m_rcHitArea, r, (int8_t)attack.m_EdShot.m_bySize);
  }
  ApplyAttackImpact(attack);
  return died;
}

void cCharaBase::FireHitFlowsByChara(cCharaBase &other) {
  auto fire = [&](uint8_t victimTrigger, uint8_t attackTrigger) {
    // A chara that credits its parent is replaced by it: the victim's flows see the parent, and
    // the parent's attack flows see the victim. Without credit no attack flow is fired.
    if (other.m_pParent && other.m_bCreditParent) {
      FireFlowsEx(victimTrigger, other.m_pParent, 0);
      other.m_pParent->FireFlowsEx(attackTrigger, this, other.m_nCreditArg);
    } else {
      FireFlowsEx(victimTrigger, &other, 0);
    }
  };
  // The raw power is tested, not the damage: power 5 against defence 10 takes no HP but still
  // fires, and so does healing.
  if (other.m_EdChara.m_nPower != 0) fire(FLOWTRIGGER_DAMAGED, FLOWTRIGGER_ATTACK_DAMAGE);
  if (other.m_EdChara.m_cImp != 0) fire(FLOWTRIGGER_IMPACTED, FLOWTRIGGER_ATTACK_IMPACT);
}

void cCharaBase::FireHitFlowsByAttack(cAttackObj &attack) {
  auto fire = [&](uint8_t victimTrigger, uint8_t attackTrigger) {
    FireFlowsEx(victimTrigger, attack.m_pOwner, 0);
    if (attack.m_pOwner && attack.m_nHitFlow) attack.m_pOwner->FireFlowsEx(attackTrigger, this, attack.m_byHitFlowId);
  };
  if (attack.GetPower() != 0) fire(FLOWTRIGGER_DAMAGED, FLOWTRIGGER_ATTACK_DAMAGE);
  if (attack.GetImpact() != 0) fire(FLOWTRIGGER_IMPACTED, FLOWTRIGGER_ATTACK_IMPACT);
}

// ---- death ----

bool cCharaBase::Die() {
  // The death flows run first, while targets, parent and references are still linked; Detach cuts
  // them below.
  FireFlows(FLOWTRIGGER_DIED);
  RunFlows(1);
  PLAYSAVE *save = g_PlayShell.pfnSave();
  // A score of 999990 plus 50 stops at 999999, and a negative award cannot take it below 0.
  save->nStageScore = ClampInt64((int64_t)save->nStageScore + m_EdChara.m_nGetsc, 0, 999999);
  int r = 0;
  if (cItemObj *item = GetItemObj()) {
    if (!g_HeroList.empty()) r = g_PlayScene->ApplyItem(item, g_HeroList.At(0));
  }
  // On this exit the chara is neither detached nor marked dead, and no death effect starts.
  if (g_PlayScene->m_nEndRequest == 1 || r == 1) return true;
  Detach();
  m_bDead = 1;
  m_CharaEffect.Start(m_EdChara.m_sDeathEffect, m_EdChara.m_byDeathEffectMode, 0);
  return false;
}

namespace {
// A list of relations this long is mapped; a shorter one is searched.
constexpr size_t kMinMappedRefs = 32;
constexpr int kMinRefHoles = 8;
}  // namespace

void cCharaBase::AddRef(cCharaBase *pChara, int nRelation) {
  CHARAREF r = {pChara, nRelation};
  if (m_bRefsMapped) {
    // size() is read before the push, so the mapped place is the index the record gets. When
    // Insert reports no insertion nothing is pushed, which keeps list and map in step.
    if (m_RefAt.Insert(pChara, nRelation, (int)m_vecRef.size())) m_vecRef.push_back(r);
    return;
  }
  for (const CHARAREF &e : m_vecRef)
    if (EqualPos(e, r)) return;
  m_vecRef.push_back(r);
  if (m_vecRef.size() >= kMinMappedRefs) MapRefs();
}

void cCharaBase::RemoveRef(cCharaBase *pChara, int nRelation) {
  CHARAREF r = {pChara, nRelation};
  if (m_bRefsMapped) {
    // A mapped list holds each record once.
    const int nAt = m_RefAt.Find(pChara, nRelation);
    if (nAt < 0) return;
    const size_t i = (size_t)nAt;
    m_RefAt.Erase(pChara, nRelation);
    if (i + 1 == m_vecRef.size()) {
      m_vecRef.pop_back();
    } else {
      // Erasing here would shift the later records and leave their mapped places wrong, so the
      // record becomes a hole that MapRefs recognises by null and -1.
      m_vecRef[i] = {nullptr, -1};
      ++m_nRefHoles;
    }
    // With 20 records, 10 holes are kept and the 11th triggers the rebuild; fewer than 8 holes
    // never do.
    if (m_nRefHoles >= kMinRefHoles && (size_t)m_nRefHoles * 2 > m_vecRef.size()) MapRefs();
    return;
  }
  for (auto it = m_vecRef.begin(); it != m_vecRef.end();) {
    if (EqualPos(*it, r))
      it = m_vecRef.erase(it);
    else
      ++it;
  }
}

bool cCharaBase::HasRef(cCharaBase *pChara, int nRelation) const { return FindRef(pChara, nRelation, -1) >= 0; }

// The hint is a guess at the record's place and may be stale, so it is range-checked and compared
// before use; a wrong one costs just the normal look-up.
int cCharaBase::FindRef(cCharaBase *pChara, int nRelation, int nHint) const {
  const CHARAREF r = {pChara, nRelation};
  // Each record is in the list once, so a record at the hint is the one.
  if (nHint >= 0 && (size_t)nHint < m_vecRef.size() && EqualPos(m_vecRef[(size_t)nHint], r)) return nHint;
  if (m_bRefsMapped) return m_RefAt.Find(pChara, nRelation);
  for (size_t i = 0; i < m_vecRef.size(); ++i)
    if (EqualPos(m_vecRef[i], r)) return (int)i;
  return -1;
}

// The holes closed up in order and every record's place mapped.
void cCharaBase::MapRefs() {
  auto hole = [](const CHARAREF &e) { return !e.pChara && e.nRelation == -1; };
  m_vecRef.erase(std::remove_if(m_vecRef.begin(), m_vecRef.end(), hole), m_vecRef.end());
  m_nRefHoles = 0;
  m_RefAt.Clear();
  for (size_t i = 0; i < m_vecRef.size(); ++i) m_RefAt.Insert(m_vecRef[i].pChara, m_vecRef[i].nRelation, (int)i);
  m_bRefsMapped = 1;
}

void cCharaBase::ClearRefs() {
  m_vecRef.clear();
  m_nRefHoles = 0;
  m_RefAt.Clear();
  m_bRefsMapped = 0;
}

namespace {
// The attack's note of its record for a relation; other relations have none.
int *AttackRefSlot(cAttackObj *pAttack, int nRelation) {
  if (nRelation == 0) return &pAttack->m_nRefSlot[0];
  if (nRelation == 4) return &pAttack->m_nRefSlot[1];
  return nullptr;
}
// Closing up once the holes are more than half keeps a removal O(1) on the average.
constexpr int kMinAttackRefHoles = 8;
}  // namespace

void cCharaBase::AddAttackRef(cAttackObj *pAttack, int nRelation) {
  int *slot = AttackRefSlot(pAttack, nRelation);
  const int n = (int)m_vecAttackRef.size();
  if (slot && *slot >= 0 && *slot < n) {
    const ATTACKREF &e = m_vecAttackRef[(size_t)*slot];
    if (e.pAttack == pAttack && e.nRelation == nRelation) return;
  }
  // An attack that notes no record for the relation is in no chara's list for
  // it; otherwise its record may still be here under a note from elsewhere.
  if (!slot || *slot >= 0)
    for (const ATTACKREF &e : m_vecAttackRef)
      if (e.pAttack == pAttack && e.nRelation == nRelation) return;
  m_vecAttackRef.push_back({pAttack, nRelation});
  if (slot) *slot = n;
}

void cCharaBase::RemoveAttackRef(cAttackObj *pAttack, int nRelation) {
  int *slot = AttackRefSlot(pAttack, nRelation);
  const int n = (int)m_vecAttackRef.size();
  int found = -1;
  if (slot && *slot >= 0 && *slot < n) {
    const ATTACKREF &e = m_vecAttackRef[(size_t)*slot];
    if (e.pAttack == pAttack && e.nRelation == nRelation) found = *slot;
  }
  // AddAttackRef keeps each record once: the search ends at the first. It
  // starts from the newest, as short-lived shots are the ones that go first.
  for (int i = n - 1; found < 0 && i >= 0; --i) {
    const ATTACKREF &e = m_vecAttackRef[(size_t)i];
    if (e.pAttack == pAttack && e.nRelation == nRelation) found = i;
  }
  if (found < 0) return;
  if (slot && *slot == found) *slot = -1;
  if (found == n - 1) {
    m_vecAttackRef.pop_back();
  } else {
    // The places noted by other attacks must stay right, so nothing is shifted. A null pAttack
    // marks the hole; nRelation is left as it was.
    m_vecAttackRef[(size_t)found].pAttack = nullptr;
    ++m_nAttackRefHoles;
  }
  if (m_nAttackRefHoles >= kMinAttackRefHoles && m_nAttackRefHoles * 2 > (int)m_vecAttackRef.size())
    CloseAttackRefHoles();
}

void cCharaBase::CloseAttackRefHoles() {
  size_t to = 0;
  for (size_t i = 0; i < m_vecAttackRef.size(); ++i) {
    // Copying down in place works because the write index is never above the read index. A slot
    // follows its record if it points at the old place; a slot noting another place is left alone.
    const ATTACKREF e = m_vecAttackRef[i];
    if (!e.pAttack) continue;
    int *slot = AttackRefSlot(e.pAttack, e.nRelation);
    if (slot && *slot == (int)i) *slot = (int)to;
    m_vecAttackRef[to++] = e;
  }
  m_vecAttackRef.resize(to);
  m_nAttackRefHoles = 0;
}

void cCharaBase::Detach() {
  SpendFrameWork((int64_t)(m_vecRef.size() + m_vecAttackRef.size()) * kDetachRefWork);
  for (const CHARAREF &r : m_vecRef) {
    if (!r.pChara) continue;
    // Relations 0 to 3 are indices into the other chara's m_vecTarget, and 4 is its parent
    // pointer. A pointer is nulled if it still leads here, so a newer link to another chara
    // survives.
    if (r.nRelation >= 0 && r.nRelation <= 3) {
      if ((size_t)r.nRelation < r.pChara->m_vecTarget.size() && r.pChara->m_vecTarget[(size_t)r.nRelation] == this)
        r.pChara->m_vecTarget[(size_t)r.nRelation] = nullptr;
    } else if (r.nRelation == 4) {
      if (r.pChara->m_pParent == this) r.pChara->m_pParent = nullptr;
    }
  }
  ClearRefs();
  for (int j = 0; j < (int)m_vecTarget.size(); ++j) {
    cCharaBase *t = m_vecTarget[(size_t)j];
    if (!t) continue;
    // Now the other direction: this chara's own targets, and its parent below, drop their record
    // of it.
    t->RemoveRef(this, j);
    m_vecTarget[(size_t)j] = nullptr;
  }
  if (m_pParent) {
    m_pParent->RemoveRef(this, 4);
    m_pParent = nullptr;
  }
  // The attacks' slots are not reset; the add and remove routines compare a slot with the record
  // it points at before using it.
  for (const ATTACKREF &r : m_vecAttackRef) {
    if (!r.pAttack) continue;
    if (r.nRelation == 0 && r.pAttack->m_pTarget == this) r.pAttack->m_pTarget = nullptr;
    if (r.nRelation == 4 && r.pAttack->m_pOwner == this) r.pAttack->m_pOwner = nullptr;
  }
  m_vecAttackRef.clear();
  m_nAttackRefHoles = 0;
  m_bDetached = 1;
}

// ---- flow animations ----

namespace {

// The self-check of the look-up: the flow's animations as a walk of the whole
// list finds them must be those the look-up gives; a difference ends the
// program with both answers.
void CheckFlowAnimes(const cCharaBase &c, cFlowAnimeList &list, int flowId) {
  std::vector<const FLOWANIME *> walked, found;
  for (const FLOWANIME &a : list)
    if (a.nFlowId == flowId) walked.push_back(&a);
  if (const cVector<cFlowAnimeList::iterator> *of = list.OfFlow(flowId))
    for (cFlowAnimeList::iterator it : *of) found.push_back(&*it);
  std::sort(walked.begin(), walked.end());
  std::sort(found.begin(), found.end());
  if (walked == found) return;
  std::fprintf(stderr, "flow animations: chara %d, flow %d: the walk finds %zu animations, the look-up %zu%s\n", c.m_nId,
               flowId, walked.size(), found.size(), walked.size() == found.size() ? " (others)" : "");
  std::abort();
}

// The flow's animations, found from the flow: the walk over them may erase them.
cVector<cFlowAnimeList::iterator> FlowAnimes(const cCharaBase &c, cFlowAnimeList &list, int flowId) {
  if (g_bCheckFlowLinks) CheckFlowAnimes(c, list, flowId);
  const cVector<cFlowAnimeList::iterator> *of = list.OfFlow(flowId);
  // Returned by value, because erasing an animation may change the list that OfFlow points to
  // while the caller is still walking.
  return of ? *of : cVector<cFlowAnimeList::iterator>();
}

}  // namespace

void cCharaBase::DeleteFlowAnime(int flowId) {
  for (cFlowAnimeList::iterator it : FlowAnimes(*this, m_lstAnime, flowId)) m_lstAnime.erase(it);
}

void cCharaBase::PauseFlowAnime(int flowId) {
  for (cFlowAnimeList::iterator it : FlowAnimes(*this, m_lstAnime, flowId)) {
    // Time left -5 with sParam 3 gives -3, so the animation is erased; -2 with 3 gives 0, so it is
    // paused. The sum is taken in 64 bits to avoid overflow.
    if ((int64_t)it->nTimeLeft + it->sParam - 1 < 0)
      m_lstAnime.erase(it);
    else
      it->bPaused = 1;
  }
}

void cCharaBase::ResumeFlowAnime(int flowId) {
  if (g_bCheckFlowLinks) CheckFlowAnimes(*this, m_lstAnime, flowId);
  if (const cVector<cFlowAnimeList::iterator> *of = m_lstAnime.OfFlow(flowId))
    for (cFlowAnimeList::iterator it : *of) it->bPaused = 0;
}

int cCharaBase::GetAnimeCell(int bPause) {
  if (!bPause) {
    m_Anime.Update();
    for (auto it = m_lstAnime.begin(); it != m_lstAnime.end();) {
      if (it->bPaused) {
        ++it;
        continue;
      }
      if (it->Pattern.Update() == ANIME_END) {
        it = m_lstAnime.erase(it);
        continue;
      }
      --it->nTimeLeft;
      ++it;
    }
  }
  FLOWANIME *best = nullptr;
  int key = INT_MAX;
  bool latched = false;
  // Among displayed animations the smallest time left wins until two at or below 0 have been met;
  // from then on a value closer to 0 wins. Times 5, -3, -1 pick 5, then -3, then -1, and a later
  // -4 loses. One without bDisplay is a stopgap while nothing is chosen: key stays INT_MAX, so the
  // next displayed time below that replaces it.
  for (FLOWANIME &a : m_lstAnime) {
    if (a.bPaused) continue;
    int c = a.nTimeLeft;
    if (latched) {
      if (c <= 0 && key <= 0 && key < c) best = &a, key = c;
    } else if (a.bDisplay) {
      if (c <= 0 && key <= 0) {
        best = &a, key = c;
        latched = true;
      } else if (c < key) {
        best = &a, key = c;
      }
    } else if (!best) {
      best = &a, key = INT_MAX;
    }
  }
  return best ? best->Pattern.GetValue() : m_Anime.GetValue();
}

// ---- lookup ----

cCharaBase *cCharaBase::FindObjectById(int id) {
  // Heroes are searched first, so a hero wins over a chara with the same id.
  for (cHero &h : g_HeroList)
    if (h.m_nId == id) return &h;
  for (cChara &c : g_CharaList)
    if (c.m_nId == id) return &c;
  return nullptr;
}
