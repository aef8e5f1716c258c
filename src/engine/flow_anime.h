// The animations that flows start on a chara (the animation command and the
// animations commands schedule ahead of themselves), kept in the order they
// are updated and drawn, and found again by the flow that started them.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "core/containers.h"
#include "engine/anime_pattern.h"

// One animation a flow started on the chara.
struct FLOWANIME {
  cAnimePattern Pattern;
  int bDisplay = 1;
  int nTimeLeft = 0;
  int16_t sParam = 0;
  int nFlowId = 0;
  int bPaused = 0;
  // Kept by the list that holds it: its place among its flow's animations
  // and the bytes it counts in g_nFlowAnimeBytesHeld.
  int nInFlow = -1;
  int nBytes = 0;
};

// What all the charas' flow animations may hold in memory over the stage: a
// crowd whose every chara starts animations that never end fills memory long
// before each chara reaches its own 1,024; an animation past it is not
// started, and the report says so once a stage. No stage shows so many (a
// crowd of 16,384 charas with 16 animations each holds some 40 MB).
constexpr int64_t kMaxFlowAnimeBytes = int64_t(128) << 20;
// The bound in force: kMaxFlowAnimeBytes, or a smaller one a test sets.
extern int64_t g_nFlowAnimeBytesBound;
// What they hold now, in bytes (an estimate of what their records allocate).
extern int64_t g_nFlowAnimeBytesHeld;
// The bytes an animation holds, its pattern's frames included.
int FlowAnimeBytes(const FLOWANIME &a);
// What an animation made to start pays the frame's work: its pattern's frames
// copied and its places in the chara's list and among its flow's (about 170
// ns in release, in a crowd of 2,000 charas).
constexpr int64_t kAnimeStartWork = 170;
// Beside it, each slot a flow's list of its animations grows to when it must
// move (the new block taken, often in memory the process takes anew, and the
// slots copied into it): in release about 7 ns a slot where 4,800 charas each
// start their flow's 129th animation in one frame, their lists growing from
// 128 to 256 slots at once.
constexpr int64_t kAnimeSlotGrowWork = 7;
// True when the animation may start under the stage's bound; false past it,
// and the report's line is written once a stage.
bool RoomForFlowAnime(const FLOWANIME &a);

// The animations of one chara. An operation on one flow (its end, pause,
// resume or deletion) finds the flow's animations from the flow instead of
// walking all of the chara's: a flow that pauses or resumes the chara's
// other flows thousands of times a step would otherwise walk the whole list
// once for each of them. The order of the list is the one the animations
// run and draw in; the order among one flow's animations is none.
class cFlowAnimeList {
public:
  using iterator = std::list<FLOWANIME>::iterator;
  using const_iterator = std::list<FLOWANIME>::const_iterator;

  cFlowAnimeList() = default;
  cFlowAnimeList(const cFlowAnimeList &src);
  cFlowAnimeList &operator=(const cFlowAnimeList &src);
  ~cFlowAnimeList();

  iterator begin() { return m_List.begin(); }
  iterator end() { return m_List.end(); }
  const_iterator begin() const { return m_List.begin(); }
  const_iterator end() const { return m_List.end(); }
  size_t size() const { return m_List.size(); }
  bool empty() const { return m_List.empty(); }
  FLOWANIME &front() { return m_List.front(); }
  FLOWANIME &back() { return m_List.back(); }

  void push_front(FLOWANIME a);
  void push_back(FLOWANIME a);
  iterator erase(iterator it);
  void clear();
  template <class P> void remove_if(P pred) {
    for (auto it = m_List.begin(); it != m_List.end();) it = pred(*it) ? erase(it) : std::next(it);
  }
  // The animations flow nFlowId started, in no set order; null when none.
  const cVector<iterator> *OfFlow(int nFlowId) const;

private:
  void Hold(iterator it);
  void Rebuild();
  std::list<FLOWANIME> m_List;
  std::unordered_map<int, cVector<iterator>> m_ByFlow;
};
