#include "engine/hit_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// Cells are at least 64 dots (two blocks, about the size of the objects that
// meet) and grow, in powers of two, to about eight cells per rectangle: building
// the grid then costs little more than the rectangles themselves, and objects
// that crowd together share their cells with fewer others.
constexpr double kMinCell = 64;
constexpr int kMinShift = 6;
constexpr double kCellsPerRect = 8;
// A rectangle over more cells than this is answered always instead.
constexpr int kMaxCellsPerRect = 256;
// A question over at most this many cells merges their runs.
constexpr int kMergeCells = 4;
}  // namespace

void cHitGrid::Begin(int nWidthDots, int nHeightDots, bool bEverything) {
  m_nWidthDots = std::max(1, nWidthDots);
  m_nHeightDots = std::max(1, nHeightDots);
  m_bEverything = bEverything;
  m_Rects.clear();
  m_Spans.clear();
  m_Everywhere.clear();
  m_Ids.clear();
}

// Cells are taken of coordinates clamped to the grid's extent, the same way
// for the rectangles and the questions: the map from a coordinate to its cell
// never goes down, so two rectangles that share a point share a cell.
static inline int CellOf(double v, double first, double last, int shift) {
  return (int)(std::min(std::max(v, first), last) - first) >> shift;
}

static inline bool Finite(const HITRECT &r) {
  // x - x is 0 for every finite x and NaN otherwise; a sum that overflows only
  // sends a rectangle to the answered-always ones.
  const double sum = r.left + r.top + r.right + r.bottom;
  return sum - sum == 0;
}

// The cells of a rectangle; false when it is to be answered always. An
// inverted rectangle can only overlap others across its reversed extent.
inline bool cHitGrid::Span(const HITRECT &r, SPAN &s) const {
  if (!Finite(r)) return false;
  s.x0 = CellOf(std::min(r.left, r.right), m_dFirstX, m_dLastX, m_nShift);
  s.x1 = CellOf(std::max(r.left, r.right), m_dFirstX, m_dLastX, m_nShift);
  s.y0 = CellOf(std::min(r.top, r.bottom), m_dFirstY, m_dLastY, m_nShift);
  s.y1 = CellOf(std::max(r.top, r.bottom), m_dFirstY, m_dLastY, m_nShift);
  return (int64_t)(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) <= kMaxCellsPerRect;
}

void cHitGrid::Add(int nId, const HITRECT &r) {
  m_Ids.push_back(nId);
  m_Rects.push_back(r);
}

void cHitGrid::Finish() {
  if (m_bEverything) return;
  // The cells cover only where the rectangles lie on the stage: objects that
  // gather near the screen leave most of a large stage without a cell to clear.
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (const HITRECT &r : m_Rects) {
    if (!Finite(r)) continue;
    minX = std::min(minX, std::min(r.left, r.right)), maxX = std::max(maxX, std::max(r.left, r.right));
    minY = std::min(minY, std::min(r.top, r.bottom)), maxY = std::max(maxY, std::max(r.top, r.bottom));
  }
  m_dMinX = minX, m_dMaxX = maxX, m_dMinY = minY, m_dMaxY = maxY;
  const double lastX = m_nWidthDots - 1, lastY = m_nHeightDots - 1;
  m_dFirstX = std::floor(std::clamp(minX, 0.0, lastX)), m_dLastX = std::clamp(maxX, m_dFirstX, lastX);
  m_dFirstY = std::floor(std::clamp(minY, 0.0, lastY)), m_dLastY = std::clamp(maxY, m_dFirstY, lastY);
  const double dArea = (m_dLastX - m_dFirstX + 1) * (m_dLastY - m_dFirstY + 1);
  const double dCell = std::max(kMinCell, std::sqrt(dArea / (kCellsPerRect * std::max<size_t>(1, m_Ids.size()))));
  // The nearest power of two, so that a coordinate's cell is a shift.
  m_nShift = std::clamp((int)std::lround(std::log2(dCell)), kMinShift, 30);
  m_nCellsX = ((int)(m_dLastX - m_dFirstX) >> m_nShift) + 1;
  m_nCellsY = ((int)(m_dLastY - m_dFirstY) >> m_nShift) + 1;
  for (size_t i = 0; i < m_Ids.size(); ++i) {
    SPAN s;
    s.nId = m_Ids[i];
    if (Span(m_Rects[i], s))
      m_Spans.push_back(s);
    else
      m_Everywhere.push_back(s.nId);
  }
  const int nCells = m_nCellsX * m_nCellsY;
  m_CellStart.assign((size_t)nCells + 1, 0);
  for (const SPAN &s : m_Spans)
    for (int y = s.y0; y <= s.y1; ++y)
      for (int x = s.x0; x <= s.x1; ++x) ++m_CellStart[(size_t)(y * m_nCellsX + x) + 1];
  for (int i = 0; i < nCells; ++i) m_CellStart[(size_t)i + 1] += m_CellStart[(size_t)i];
  m_CellIds.resize((size_t)m_CellStart[(size_t)nCells]);
  m_Fill.assign(m_CellStart.begin(), m_CellStart.end() - 1);
  for (int k = 0; k < (int)m_Spans.size(); ++k) {
    const SPAN &s = m_Spans[(size_t)k];
    for (int y = s.y0; y <= s.y1; ++y)
      for (int x = s.x0; x <= s.x1; ++x) m_CellIds[(size_t)m_Fill[(size_t)(y * m_nCellsX + x)]++] = k;
  }
  m_Seen.assign(m_Spans.size(), 0);
  m_nQuery = 0;
}

void cHitGrid::Query(const HITRECT &r, cVector<int> &out, int nAfter) {
  out.clear();
  m_nLastWork = 0;
  auto answer = [&](const cVector<int> &ids) {
    for (int id : ids)
      if (id > nAfter) out.push_back(id);
  };
  if (m_bEverything || !Finite(r)) return answer(m_Ids);
  // A question wholly beside every rectangle in the cells meets none of them
  // (clamped into the cells' extent, it would only be told those at its edge).
  if (std::max(r.left, r.right) < m_dMinX || std::min(r.left, r.right) > m_dMaxX ||
      std::max(r.top, r.bottom) < m_dMinY || std::min(r.top, r.bottom) > m_dMaxY)
    return answer(m_Everywhere);
  SPAN q;
  if (!Span(r, q)) return answer(m_Ids);
  // Each cell holds its rectangles once, in the order they were added: the
  // runs of a few cells merged give the answer ascending without sorting.
  if ((q.x1 - q.x0 + 1) * (q.y1 - q.y0 + 1) <= kMergeCells) {
    int pos[kMergeCells], end[kMergeCells], n = 0;
    for (int y = q.y0; y <= q.y1; ++y)
      for (int x = q.x0; x <= q.x1; ++x) {
        const size_t c = (size_t)(y * m_nCellsX + x);
        if (m_CellStart[c] < m_CellStart[c + 1]) pos[n] = m_CellStart[c], end[n] = m_CellStart[c + 1], ++n;
        m_nLastWork += m_CellStart[c + 1] - m_CellStart[c];
      }
    if (n == 1) {
      for (int i = pos[0]; i < end[0]; ++i) {
        const int id = m_Spans[(size_t)m_CellIds[(size_t)i]].nId;
        if (id > nAfter) out.push_back(id);
      }
    } else {
      while (n > 0) {
        int k = m_CellIds[(size_t)pos[0]];
        for (int i = 1; i < n; ++i) k = std::min(k, m_CellIds[(size_t)pos[i]]);
        // A rectangle over several of the cells heads each of their runs at once.
        for (int i = 0; i < n;) {
          if (m_CellIds[(size_t)pos[i]] == k && ++pos[i] == end[i]) {
            --n;
            pos[i] = pos[n], end[i] = end[n];
            continue;
          }
          ++i;
        }
        const int id = m_Spans[(size_t)k].nId;
        if (id > nAfter) out.push_back(id);
      }
    }
    if (m_Everywhere.empty()) return;
    answer(m_Everywhere);
    std::sort(out.begin(), out.end());
    return;
  }
  if (++m_nQuery == 0) {
    std::fill(m_Seen.begin(), m_Seen.end(), 0);
    m_nQuery = 1;
  }
  for (int y = q.y0; y <= q.y1; ++y)
    for (int x = q.x0; x <= q.x1; ++x) {
      const size_t c = (size_t)(y * m_nCellsX + x);
      m_nLastWork += m_CellStart[c + 1] - m_CellStart[c];
      for (int i = m_CellStart[c]; i < m_CellStart[c + 1]; ++i) {
        const int k = m_CellIds[(size_t)i];
        if (m_Seen[(size_t)k] == m_nQuery) continue;
        m_Seen[(size_t)k] = m_nQuery;
        if (m_Spans[(size_t)k].nId > nAfter) out.push_back(m_Spans[(size_t)k].nId);
      }
    }
  answer(m_Everywhere);
  if (std::is_sorted(out.begin(), out.end())) return;
  if (out.size() < m_Spans.size() / 16) {
    // A sort's comparisons: about n log n.
    m_nLastWork += (int64_t)out.size() * std::bit_width(out.size());
    std::sort(out.begin(), out.end());
    return;
  }
  // An answer of a good part of the rectangles: those met, read in the order
  // they were added (their numbers ascending), cost less than sorting them.
  m_nLastWork += (int64_t)m_Spans.size();
  out.clear();
  for (size_t k = 0; k < m_Spans.size(); ++k)
    if (m_Seen[k] == m_nQuery && m_Spans[k].nId > nAfter) out.push_back(m_Spans[k].nId);
  const size_t nMet = out.size();
  answer(m_Everywhere);
  std::inplace_merge(out.begin(), out.begin() + (ptrdiff_t)nMet, out.end());
}
