/*
 * A grid that stores a real cell only for indices that were accessed for writing. Each index has a
 * slot number, 0 meaning no cell yet; the others count from 1 into fixed-size chunks. Chunks are
 * not moved as more are added, so references to cells stay good until clear or Reset.
 */
#include "engine/block_grid.h"

#include <algorithm>
#include <functional>
#include <new>

bool cBlockGrid::Reset(size_t nCells) {
  clear();
  m_Empty = cBlockCell();
  m_Empty.m_sGraphic = 0;
  m_Empty.m_byHitMode = 0;
  m_Empty.m_byProtected = 0;
  // Cells are numbered in 32 bits, as the grid's index is.
  if (nCells > UINT32_MAX - 1) return false;
  try {
    m_vecSlot.assign(nCells, 0);
  } catch (const std::bad_alloc &) {
    clear();
    return false;
  }
  return true;
}

void cBlockGrid::clear() {
  // Swapping with an empty vector gives the memory back, which clear() alone need not do.
  cVector<uint32_t>().swap(m_vecSlot);
  m_vecChunk.clear();
  m_vecChunkByAddr.clear();
  m_nMade = 0;
}

// Makes the cell on first use, even if the caller only reads; Peek answers without making one.
cBlockCell &cBlockGrid::operator[](size_t index) {
  uint32_t &slot = m_vecSlot[index];
  if (slot == 0) {
    if (m_nMade % kChunkCells == 0) {
      m_vecChunk.push_back(std::make_unique<cBlockCell[]>(kChunkCells));
      const cBlockCell *p = m_vecChunk.back().get();
      // Sorted by address so that Holds can find the one chunk that might contain a pointer by
      // binary search.
      m_vecChunkByAddr.insert(std::upper_bound(m_vecChunkByAddr.begin(), m_vecChunkByAddr.end(), p, std::less<>()), p);
    }
    m_vecChunk[m_nMade / kChunkCells][m_nMade % kChunkCells] = m_Empty;
    slot = (uint32_t)++m_nMade;
  }
  const size_t n = slot - 1;
  return m_vecChunk[n / kChunkCells][n % kChunkCells];
}

const cBlockCell &cBlockGrid::Peek(size_t index) const {
  const uint32_t slot = m_vecSlot[index];
  if (slot == 0) return m_Empty;
  const size_t n = slot - 1;
  return m_vecChunk[n / kChunkCells][n % kChunkCells];
}

bool cBlockGrid::Holds(const cEdBlock *pBlock) const {
  if (m_vecChunkByAddr.empty()) return false;
  // Only a cell's own address can lie in a chunk; anything else is compared as an address alone.
  const void *p = pBlock;
  auto it = std::upper_bound(m_vecChunkByAddr.begin(), m_vecChunkByAddr.end(), p,
                             [](const void *a, const cBlockCell *b) { return std::less<>()(a, (const void *)b); });
  if (it == m_vecChunkByAddr.begin()) return false;
  const cBlockCell *chunk = *std::prev(it);
  return std::less_equal<>()((const void *)chunk, p) && std::less<>()(p, (const void *)(chunk + kChunkCells));
}
