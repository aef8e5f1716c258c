// The play scene's block grid: a cell for every block of the stage and of its
// margins, by the grid's cell index. A stage may be wide and nearly empty (its
// rows padded to a power of two), so only the cells play asks for by place are
// made: those a block was placed or put in, and any cell handed out by
// pointer (a foot cell), which then keeps its own address for the stage. Every
// other cell reads as the empty cell it would be, and drawing or the block
// tests read it without making it. The answers are those of a grid of every
// cell; the memory follows the blocks and what play touches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "data/ed_block.h"

class cBlockGrid {
public:
  // nCells cells, every one empty; false (and no grid) when the index cannot be had.
  bool Reset(size_t nCells);
  void clear();
  size_t size() const { return m_vecSlot.size(); }
  bool empty() const { return m_vecSlot.empty(); }

  // The cell, made at the first ask (index below size()).
  cBlockCell &operator[](size_t index);
  // The cell as it reads, without making it (index below size()).
  const cBlockCell &Peek(size_t index) const;
  // Whether the block is one of the grid's cells.
  bool Holds(const cEdBlock *pBlock) const;
  // The cells made so far.
  size_t Made() const { return m_nMade; }
  // What an empty cell holds: no graphic, passable, not protected.
  const cBlockCell &Empty() const { return m_Empty; }

private:
  static constexpr size_t kChunkCells = 4096;
  cVector<uint32_t> m_vecSlot;  // 0: not made; n: the n-th cell made
  cVector<std::unique_ptr<cBlockCell[]>> m_vecChunk;
  cVector<const cBlockCell *> m_vecChunkByAddr;  // the chunks by their address, for Holds
  size_t m_nMade = 0;
  cBlockCell m_Empty;
};
