// Scroll bars: the range, page and position of each bar, and the bar control's class.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/ui_internal.h"

namespace {

// The key pairs a window with a bar number, so one window can keep separate numbers for SB_HORZ,
// SB_VERT and SB_CTL.
struct Bars {
  std::mutex lock;
  std::map<std::pair<HWND, int>, SCROLLINFO> info;
};

Bars &B() {
  // Never freed, so it outlives the static objects torn down at exit.
  static auto *s = new Bars;
  return *s;
}

// A bar control that is destroyed forgets its numbers.
LRESULT ScrollBarProc(HWND hWnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DESTROY) {
    std::lock_guard<std::mutex> g(B().lock);
    B().info.erase({hWnd, SB_CTL});
  }
  return 0;
}

// The order matters: the range is put right first, then the page is cut to it, so top cannot fall
// below nMin, which std::clamp requires. With range 0 to 99 and page 10, top is 90 and a position
// of 95 becomes 90; page 0 lets it reach 99.
void Clamp(SCROLLINFO &i) {
  if (i.nMax < i.nMin) i.nMax = i.nMin;
  UINT span = (UINT)(i.nMax - i.nMin + 1);
  if (i.nPage > span) i.nPage = span;
  int top = i.nMax - std::max((int)i.nPage - 1, 0);
  i.nPos = std::clamp(i.nPos, i.nMin, top);
  i.nTrackPos = std::clamp(i.nTrackPos, i.nMin, top);
}

}  // namespace

void ui::RegisterScrollBarClass() {
  WNDCLASSEXA wc = {sizeof(WNDCLASSEXA), 0, ScrollBarProc, "SCROLLBAR"};
  RegisterClassExA(&wc);
}

int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO *psi, BOOL) {
  if (!hWnd || !psi || nBar < SB_HORZ || nBar > SB_CTL || !IsWindow(hWnd)) return 0;
  std::lock_guard<std::mutex> g(B().lock);
  SCROLLINFO &i = B().info[{hWnd, nBar}];
  if (psi->fMask & SIF_RANGE) i.nMin = psi->nMin, i.nMax = psi->nMax;
  if (psi->fMask & SIF_PAGE) i.nPage = psi->nPage;
  if (psi->fMask & SIF_POS) i.nPos = psi->nPos;
  if (psi->fMask & SIF_TRACKPOS) i.nTrackPos = psi->nTrackPos;
  // Clamped after all fields are stored, so a new position is judged by the range and page given
  // with it. A bar's first call starts from zeros.
  Clamp(i);
  return i.nPos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, SCROLLINFO *psi) {
  if (!psi) return FALSE;
  std::lock_guard<std::mutex> g(B().lock);
  auto it = B().info.find({hWnd, nBar});
  if (it == B().info.end()) return FALSE;
  const SCROLLINFO &i = it->second;
  if (psi->fMask & SIF_RANGE) psi->nMin = i.nMin, psi->nMax = i.nMax;
  if (psi->fMask & SIF_PAGE) psi->nPage = i.nPage;
  if (psi->fMask & SIF_POS) psi->nPos = i.nPos;
  if (psi->fMask & SIF_TRACKPOS) psi->nTrackPos = i.nTrackPos;
  return TRUE;
}
