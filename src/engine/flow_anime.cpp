/*
 * Holds the running animations of a chara in one ordered list, with an index of list positions by
 * flow beside it. Each insertion goes through Hold, which enters the animation in the index and
 * adds its size to a total that the lists share; erase, clear and the destructor take that size
 * off again. The lists do not test the bound themselves, so RoomForFlowAnime has to be asked
 * before an insertion.
 */
#include "engine/flow_anime.h"

#include <utility>

#include "core/report.h"
#include "engine/play_scene.h"

int64_t g_nFlowAnimeBytesHeld = 0;
int64_t g_nFlowAnimeBytesBound = kMaxFlowAnimeBytes;

int FlowAnimeBytes(const FLOWANIME &a) {
  // The list's node with its links and the heap's own words, the slot among
  // its flow's animations, and each frame list of the pattern.
  int64_t n = (int64_t)sizeof(FLOWANIME) + 32 + (int64_t)sizeof(void *) * 2;
  for (const cVector<ANIMEFRAME> &l : a.Pattern.m_Lists) n += (int64_t)(sizeof l + 16 + l.size() * sizeof(ANIMEFRAME));
  return (int)std::min<int64_t>(n, INT32_MAX);
}

bool RoomForFlowAnime(const FLOWANIME &a) {
  if (g_nFlowAnimeBytesHeld + FlowAnimeBytes(a) <= g_nFlowAnimeBytesBound) return true;
  if (FirstOverBound(PLAYBOUND_ANIMEBYTES))
    Report("アニメの実行: 全キャラのアニメの大きさが %lld MB を超えるので、それより後のアニメは実行しません",
           (long long)(g_nFlowAnimeBytesBound >> 20));
  return false;
}

// The index holds iterators into its own list, so a copy builds a new index instead of copying one
// that points into the source. Rebuild also counts the copy's bytes.
cFlowAnimeList::cFlowAnimeList(const cFlowAnimeList &src) : m_List(src.m_List) { Rebuild(); }

cFlowAnimeList &cFlowAnimeList::operator=(const cFlowAnimeList &src) {
  if (this != &src) {
    clear();
    m_List = src.m_List;
    Rebuild();
  }
  return *this;
}

cFlowAnimeList::~cFlowAnimeList() {
  for (const FLOWANIME &a : m_List) g_nFlowAnimeBytesHeld -= a.nBytes;
}

// nFlowId must not change while the animation is held, since erase looks it up under that number.
void cFlowAnimeList::Hold(iterator it) {
  cVector<iterator> &v = m_ByFlow[it->nFlowId];
  it->nInFlow = (int)v.size();
  const size_t nRoom = v.capacity();
  v.push_back(it);
  if (v.capacity() != nRoom) SpendFrameWork(kAnimeSlotGrowWork * (int64_t)v.capacity());
  // The size is stored so that removal takes off exactly what was added, even if the pattern has
  // changed since.
  it->nBytes = FlowAnimeBytes(*it);
  g_nFlowAnimeBytesHeld += it->nBytes;
}

void cFlowAnimeList::Rebuild() {
  m_ByFlow.clear();
  for (auto it = m_List.begin(); it != m_List.end(); ++it) Hold(it);
}

void cFlowAnimeList::push_front(FLOWANIME a) {
  m_List.push_front(std::move(a));
  Hold(m_List.begin());
}

void cFlowAnimeList::push_back(FLOWANIME a) {
  m_List.push_back(std::move(a));
  Hold(std::prev(m_List.end()));
}

cFlowAnimeList::iterator cFlowAnimeList::erase(iterator it) {
  auto f = m_ByFlow.find(it->nFlowId);
  if (f != m_ByFlow.end()) {
    // The flow's last animation takes the place of the one that goes.
    cVector<iterator> &v = f->second;
    const size_t i = (size_t)it->nInFlow;
    if (i < v.size() && v[i] == it) {
      // With A, B, C in the slots, erasing A moves C to slot 0 and leaves C, B; no other slot is
      // renumbered.
      v[i] = v.back();
      v[i]->nInFlow = (int)i;
      v.pop_back();
      if (v.empty()) m_ByFlow.erase(f);
    }
  }
  g_nFlowAnimeBytesHeld -= it->nBytes;
  return m_List.erase(it);
}

void cFlowAnimeList::clear() {
  for (const FLOWANIME &a : m_List) g_nFlowAnimeBytesHeld -= a.nBytes;
  m_List.clear();
  m_ByFlow.clear();
}

const cVector<cFlowAnimeList::iterator> *cFlowAnimeList::OfFlow(int nFlowId) const {
  auto f = m_ByFlow.find(nFlowId);
  return f == m_ByFlow.end() ? nullptr : &f->second;
}
