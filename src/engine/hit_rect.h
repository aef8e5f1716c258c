// A hit rectangle: four doubles, left, top, right, bottom, every edge
// inclusive. Two rectangles overlap unless one lies wholly beside, above or
// below the other, so touching edges overlap.
#pragma once

struct HITRECT {
  double left = 0, top = 0, right = 0, bottom = 0;

  void Copy(const HITRECT &src) { *this = src; }
  void Clear() { left = top = right = bottom = 0; }
  // Clears this rectangle and the one that follows it in its record.
  static void ClearPair(HITRECT &a, HITRECT &b) { a.Clear(), b.Clear(); }
  int Overlaps(const HITRECT &b) const {
    return !(left > b.right) && right >= b.left && !(top > b.bottom) && bottom >= b.top;
  }
  static int Overlaps(double l1, double t1, double r1, double b1, double l2, double t2, double r2, double b2) {
    return !(l1 > r2) && r1 >= l2 && !(t1 > b2) && b1 >= t2;
  }
};

// A box relative to the hit box's top-left corner.
struct HITBOX {
  int nOffX = 0, nOffY = 0, nW = 0, nH = 0;
};
