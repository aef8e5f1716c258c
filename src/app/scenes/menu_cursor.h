// The menu cursor stack, as far as the project data reads it: the world map
// looks up the point under the top cursor's cell.
#pragma once

#include <cstdint>

// One cursor record: its cell (column and row index) and its pixel position.
struct MENUCURSOR {
  int32_t nX;
  int32_t nY;
  int32_t x;
  int32_t y;
};

class cMenuCursor {
public:
  MENUCURSOR *m_pTop = nullptr;  // the top cursor record, null while the stack is empty
};
