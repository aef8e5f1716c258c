/*
 * Turns one shot or summon command into objects laid out in a pattern. LaunchShot and the Summon
 * functions fill a SHOTSTATE with size, direction, speed and offsets, then call a routine of
 * g_ShotPatternTable by formation number. That routine works out the base place, steps and
 * velocities from drawn rectangles plus scroll, and hands over one object at a time through Spawn
 * to SpawnOne, which adds it to its list or the grid. Drawn rectangles must be up to date before a
 * pattern runs, and a SpawnStep must be alive around it, because it sets the budget that Spawn
 * counts down.
 */
#include "engine/shot_emit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "data/common_palette.h"
#include "data/stage_data.h"
#include "core/report.h"
#include "data/system_data.h"
#include "engine/chara_base.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"

// Indexed by resolved direction, in degrees where 0 is left, 90 up, 180 right and 270 down; 8 to
// 11 are left-up, left-down, right-up and right-down. The remaining entries are 0, which reads the
// same as left.
const double g_DirAngles[13] = {0, 0, 0, 180, 0, 0, 90, 270, 45, 315, 135, 225, 0};

namespace {
constexpr double kDeg = 0.017453292519943295;
constexpr double kToDeg = 57.29577951308232;
// The sine and cosine of 45 degrees, used to put diagonal places and speeds on the circle instead
// of the square's corner.
const double q = 0.7071067811865476;

// The anchoring object's drawn rectangle and the scroll position.
struct ANCHOR {
  // The right and bottom edges are the last dots inside, which is why the code adds 1 to get the
  // first dot beyond them.
  int l, t, r, b, cw, ch, cw2, ch2;
  double Xs, Ys;
};

// The rectangle is in screen dots, so users add Xs and Ys to reach stage dots. It reads what the
// last UpdateDrawRect left, so an object that moved since then gives an old place.
ANCHOR AnchorOf(const cStageObj &o) {
  ANCHOR a;
  a.l = o.m_rcDraw.left, a.t = o.m_rcDraw.top, a.r = o.m_rcDraw.right, a.b = o.m_rcDraw.bottom;
  a.cw = o.m_nDrawW, a.ch = o.m_nDrawH;
  a.cw2 = a.cw / 2, a.ch2 = a.ch / 2;
  a.Xs = g_PlayScene->m_ScrollX.m_dPos, a.Ys = g_PlayScene->m_ScrollY.m_dPos;
  return a;
}

int Tr(double v) { return TruncInt(v); }

// The angle of a direction index; an index past the table (a damaged file's) has none.
double DirAngle(int nDir) { return nDir >= 0 && nDir < (int)std::size(g_DirAngles) ? g_DirAngles[nDir] : 0; }

// The minus signs make angle 0 point left and let angles grow clockwise on the screen, where y
// runs down. Speed 4 at 180 degrees gives dVX 4, at 90 degrees dVY -4. It must run after AimAngle,
// which may change dSpeed.
void VelocityAt(SHOTSTATE *st, double deg) {
  st->dVX = -std::cos(deg * kDeg) * st->dSpeed;
  st->dVY = -std::sin(deg * kDeg) * st->dSpeed;
}

// The corner points of the diagonal directions.
void Corners(const ANCHOR &a, int w2, int h2, int &X1, int &Y1, int &X2, int &Y2) {
  // Each point is the top-left of an object whose centre lies 45 degrees off the owner's centre,
  // with the two half sizes as the distance. With Xs 0, l 100, r 131, cw 32 and w2 8, X1 is 108 -
  // 23 * 0.7071 = 91 and X2 is 108 + 24 * 0.7071 = 124.
  X1 = Tr(Tr(a.Xs) + a.l + a.cw2 + (1 - a.cw2 - w2) * q - w2);
  Y1 = Tr(Tr(a.Ys) + a.t + a.ch2 - (a.ch2 + h2) * q - h2);
  X2 = Tr((a.r - a.cw2 - a.l + w2 + 1) * q + Tr(a.Xs) + a.cw2 + a.l - w2);
  Y2 = Tr((a.b - a.t - a.ch2 + h2 + 1) * q + Tr(a.Ys) + a.t + a.ch2 - h2);
}

// Diagonals are scaled by q on both axes so that the total speed stays dSpeed. A direction outside
// the listed ones leaves the object standing still.
void DirVelocity(SHOTSTATE *st) {
  double v = st->dSpeed;
  switch (st->nDir) {
    case 2: st->dVX = -v, st->dVY = 0; break;
    case 3: st->dVX = v, st->dVY = 0; break;
    case 6: st->dVX = 0, st->dVY = -v; break;
    case 7: st->dVX = 0, st->dVY = v; break;
    case 8: st->dVX = -q * v, st->dVY = -q * v; break;
    case 9: st->dVX = -q * v, st->dVY = q * v; break;
    case 10: st->dVX = q * v, st->dVY = -q * v; break;
    case 11: st->dVX = q * v, st->dVY = q * v; break;
    default: st->dVX = st->dVY = 0; break;
  }
}

void AddOffsets(SHOTSTATE *st) {
  st->nBaseX += st->nOfsX;
  st->nBaseY += st->nOfsY;
}

// Sets n objects side by side on a line across the direction of flight, centred on the owner and
// just outside its edge. The first form parameter is the gap in units of 16 dots.
void PlaceStraightA(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  ANCHOR a = AnchorOf(*o);
  int w = st->nWidth, h = st->nHeight, w2 = w / 2, h2 = h / 2, n = sh->m_byCount;
  int s = 16 * sh->m_sFormParam[0], s2 = s / 2;
  int X1, Y1, X2, Y2;
  Corners(a, w2, h2, X1, Y1, X2, Y2);
  int &bx = st->nBaseX, &by = st->nBaseY;
  // Half the full length is taken off the centre. With n 3, h 16 and s 16 the line starts 16 + 24
  // = 40 above the centre and steps by 32, so the last object ends 40 below it.
  int lineY = Tr(a.Ys) - (n - 1) * s2 - n * h2 + a.ch2 + a.t;
  int lineX = Tr(a.Xs) - (n - 1) * s2 - n * w2 + a.cw2 + a.l;
  int qs = Tr((w + s) * q), qh = Tr((h + s) * q);
  switch (st->nDir) {
    case 2: bx = Tr(a.l + a.Xs + 1 - w), by = lineY, st->nStepX = 0, st->nStepY = h + s; break;
    case 3: bx = Tr(a.r + a.Xs + 1), by = lineY, st->nStepX = 0, st->nStepY = h + s; break;
    case 6: bx = lineX, by = Tr(a.Ys) - h + a.t, st->nStepX = w + s, st->nStepY = 0; break;
    case 7: bx = lineX, by = Tr(a.Ys) + a.b + 1, st->nStepX = w + s, st->nStepY = 0; break;
    // On a diagonal the line runs at right angles to the flight: for left-up it begins at the
    // lower left and steps right and up. The start is moved back by half of the n - 1 steps, which
    // keeps the corner point in the middle.
    case 8:
      bx = Tr(X1 - (n - 1) * (w2 + s2) * q), by = Tr((n - 1) * (s2 + h2) * q + Y1);
      st->nStepX = qs, st->nStepY = Tr(-(h + s) * q);
      break;
    case 9:
      bx = Tr(X1 - (n - 1) * (w2 + s2) * q), by = Tr(Y2 - (n - 1) * (s2 + h2) * q);
      st->nStepX = qs, st->nStepY = qh;
      break;
    case 10:
      bx = Tr(X2 - (n - 1) * (w2 + s2) * q), by = Tr(Y1 - (n - 1) * (s2 + h2) * q);
      st->nStepX = qs, st->nStepY = qh;
      break;
    case 11:
      bx = Tr(X2 - (n - 1) * (w2 + s2) * q), by = Tr((n - 1) * (s2 + h2) * q + Y2);
      st->nStepX = qs, st->nStepY = Tr(-(h + s) * q);
      break;
    default: bx = by = 0, st->nStepX = st->nStepY = 0; break;
  }
  DirVelocity(st);
  AddOffsets(st);
}

// Stacks the objects upward beside the owner, the first one standing level with its bottom edge.
void PlaceStraightB(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  ANCHOR a = AnchorOf(*o);
  int w = st->nWidth, h = st->nHeight, s = 16 * sh->m_sFormParam[0];
  int d = st->nDir;
  // These numbers have no side to stand on, so the base becomes the bare offsets and nothing
  // moves. The other accepted directions all get a stack, even up and down.
  if (d < 2 || d > 11 || d == 4 || d == 5) {
    st->nBaseX = st->nBaseY = 0;
    st->nStepX = st->nStepY = 0;
    st->dVX = st->dVY = 0;
    AddOffsets(st);
    return;
  }
  st->nBaseY = Tr(a.Ys) + a.b - h + 1;
  st->nStepX = 0;
  st->nStepY = -(h + s);
  // Only the three rightward directions use the right side; up and down share the left side with
  // the leftward ones.
  st->nBaseX = (d == 3 || d == 10 || d == 11) ? Tr(a.r + a.Xs + 1) : Tr(a.l + a.Xs + 1 - w);
  DirVelocity(st);
  AddOffsets(st);
}

// Gives one common start point and no steps, since the objects of a fan differ only in velocity.
// The velocity is left for EmitSpread to set for each object.
void PlaceSpread(SHOTSTATE *st, cEdShot *, cCharaBase *o) {
  ANCHOR a = AnchorOf(*o);
  int w = st->nWidth, h = st->nHeight, w2 = w / 2, h2 = h / 2;
  int X1, Y1, X2, Y2;
  Corners(a, w2, h2, X1, Y1, X2, Y2);
  int &bx = st->nBaseX, &by = st->nBaseY;
  switch (st->nDir) {
    case 2: bx = Tr(a.Xs) - w + a.l + 1, by = Tr(a.Ys) - h2 + a.ch2 + a.t; break;
    case 3: bx = Tr(a.Xs) + a.r + 1, by = Tr(a.Ys) - h2 + a.ch2 + a.t; break;
    case 6: bx = Tr(a.Xs) - w2 + a.cw2 + a.l, by = Tr(a.Ys) - h + a.t; break;
    case 7: bx = Tr(a.Xs) - w2 + a.cw2 + a.l, by = Tr(a.Ys) + a.b + 1; break;
    case 8: bx = X1, by = Y1; break;
    case 9: bx = X1, by = Y2; break;
    case 10: bx = X2, by = Y1; break;
    case 11: bx = X2, by = Y2; break;
    default: bx = by = 0; break;
  }
  st->nStepX = st->nStepY = 0;
  AddOffsets(st);
}

// Puts the base on a circle round the owner at nAngle, without the offsets, which callers add
// later. For equal reaches RX = RY = R, angle 0 gives a centre shift of (-R, 0) and angle 90 gives
// (0, -R), in line with VelocityAt.
void PlaceRotated(SHOTSTATE *st, cCharaBase *o, int nAngle) {
  ANCHOR a = AnchorOf(*o);
  int w2 = st->nWidth / 2, h2 = st->nHeight / 2;
  // The 225 makes up for the 45 degree diagonal built from RX and RY, so that nAngle 0 comes out
  // on the left.
  double phi = (nAngle + 225) * kDeg;
  double RX = (a.r - a.l - a.cw2) + w2 + 1, RY = (a.b - a.t - a.ch2) + h2 + 1;
  st->nBaseX = Tr(a.l + a.cw2 + a.Xs + RX * q * std::cos(phi) + RY * q * std::sin(phi) - w2);
  st->nBaseY = Tr(a.t + a.ch2 + a.Ys + RX * q * std::sin(phi) - RY * q * std::cos(phi) - h2);
}

void PlaceAtCentre(SHOTSTATE *st, cStageObj *o) {
  ANCHOR a = AnchorOf(*o);
  st->nBaseX = Tr(a.cw2 + a.l + a.Xs - st->nWidth / 2);
  st->nBaseY = Tr(a.ch2 + a.t + a.Ys - st->nHeight / 2);
  AddOffsets(st);
}

// The angle from the owner's centre (with the offsets) toward its target, or the direction's.
int FirstAngle(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  // No base exists yet at this point, so the aim below starts from the owner's centre and adds the
  // offsets itself.
  if (!sh->m_byOptB) return st->nAngle + TruncInt(DirAngle(st->nDir));
  ANCHOR a = AnchorOf(*o);
  return st->nAngle + AimAngle(Tr(a.Xs) + a.cw2 + st->nOfsX + a.l, Tr(a.Ys) + a.ch2 + st->nOfsY + a.t, o, sh, st);
}

// Aims from the centre of an object at the base, so a Place routine must have set the base,
// offsets included, before this is called.
int AngleFromBase(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  if (sh->m_byOptB) return st->nAngle + AimAngle(st->nBaseX + st->nWidth / 2, st->nBaseY + st->nHeight / 2, o, sh, st);
  return st->nAngle + TruncInt(DirAngle(st->nDir));
}

void PlaceStraightAAngled(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  // Without this option the line keeps the place and slant of its plain direction and only the
  // flight is turned.
  if (!sh->m_byOptC) {
    PlaceStraightA(st, sh, o);
    VelocityAt(st, AngleFromBase(st, sh, o));
    return;
  }
  int ang = FirstAngle(st, sh, o);
  PlaceRotated(st, o, ang);
  int w = st->nWidth, h = st->nHeight, w2 = w / 2, h2 = h / 2, n = sh->m_byCount;
  int s = 16 * sh->m_sFormParam[0], s2 = s / 2;
  // The base has moved from the owner's centre to its rim, which changes the line to the target,
  // so the angle is taken again from there. The offsets are added by hand because AddOffsets runs
  // last.
  if (sh->m_byOptB)
    ang = AimAngle(st->nBaseX + w2 + st->nOfsX, st->nBaseY + h2 + st->nOfsY, o, sh, st) + st->nAngle;
  double th = ang * kDeg, sn = std::sin(th), cs = std::cos(th);
  double bx = st->nBaseX, by = st->nBaseY;
  // Both branches lay the same line at right angles to the flight and differ in the end they begin
  // at. For 90 degrees, n 3, w 16 and s 16, the base goes 32 left and the step is 32 right, giving
  // -32, 0 and 32.
  if ((sn >= 0 && cs >= 0) || (sn < 0 && cs < 0)) {
    st->nBaseX = Tr(bx - (n - 1) * (w2 + s2) * sn);
    st->nBaseY = Tr((n - 1) * (h2 + s2) * cs + by);
    st->nStepX = Tr((w + s) * sn);
    st->nStepY = Tr(-(h + s) * cs);
  } else {
    st->nBaseX = Tr((n - 1) * (w2 + s2) * sn + bx);
    st->nBaseY = Tr(by - (n - 1) * (h2 + s2) * cs);
    st->nStepX = Tr(-(w + s) * sn);
    st->nStepY = Tr((h + s) * cs);
  }
  st->dVX = -cs * st->dSpeed;
  st->dVY = -sn * st->dSpeed;
  AddOffsets(st);
}

// The stack stays upright beside the owner; only the velocity follows the angle, one and the same
// for the whole stack.
void PlaceStraightBAngled(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  PlaceStraightB(st, sh, o);
  VelocityAt(st, AngleFromBase(st, sh, o));
}

void PlaceSpreadAngled(SHOTSTATE *st, cEdShot *sh, cCharaBase *o) {
  // The angle is not lost here: EmitSpread adds it to the middle of the fan.
  if (!sh->m_byOptC) {
    PlaceSpread(st, sh, o);
    return;
  }
  PlaceRotated(st, o, FirstAngle(st, sh, o));
  AddOffsets(st);
}

// Starts the objects at the edge of the 640 x 480 view they fly away from, lined up with the
// centre of t. nStep goes on along the flight, and nRowStep goes across it by R to the next row.
void PlaceThunder(SHOTSTATE *st, cEdShot *sh, cCharaBase *t) {
  ANCHOR a = AnchorOf(*t);
  int w = st->nWidth, h = st->nHeight, w2 = w / 2, h2 = h / 2;
  int R = 16 * sh->m_sFormParam[2], rows = sh->m_sFormParam[1];
  int s = g_SystemData.m_bEdgeSummonOld ? 0 : 16 * sh->m_sFormParam[0];
  int tcx = a.l + a.cw2, tcy = a.t + a.ch2;
  double v = st->dSpeed;
  int &bx = st->nBaseX, &by = st->nBaseY;
  int Rq = Tr(R * q);
  switch (st->nDir) {
    case 2:
      bx = Tr(a.Xs + 640 - w), by = Tr(a.Ys) - h2 + tcy;
      st->nStepX = -(w + s), st->nStepY = 0, st->nRowStepX = 0, st->nRowStepY = R, st->dVX = -v, st->dVY = 0;
      break;
    case 3:
      bx = Tr(a.Xs), by = Tr(a.Ys) - h2 + tcy;
      st->nStepX = w + s, st->nStepY = 0, st->nRowStepX = 0, st->nRowStepY = R, st->dVX = v, st->dVY = 0;
      break;
    case 6:
      bx = Tr(a.Xs) - w2 + tcx, by = Tr(a.Ys + 480 - h);
      st->nStepX = 0, st->nStepY = -(h + s), st->nRowStepX = R, st->nRowStepY = 0, st->dVX = 0, st->dVY = -v;
      break;
    case 7:
      bx = Tr(a.Xs) - w2 + tcx, by = Tr(a.Ys);
      st->nStepX = 0, st->nStepY = h + s, st->nRowStepX = R, st->nRowStepY = 0, st->dVX = 0, st->dVY = v;
      break;
    case 8: {
      // From the target's centre the path is followed back right and down until the nearer edge is
      // met. With the centre at (500, 200), dR is 140 and dB 280, so it meets the right edge at y
      // 340, and a 16 dot object starts at (624, 324) on the screen.
      int dR = 640 - tcx, dB = 480 - tcy;
      if (dR < dB)
        bx = Tr(a.Xs + 640 - w), by = Tr(tcy + a.Ys + dR - h);
      else
        bx = Tr(tcx + a.Xs + dB - w), by = Tr(a.Ys + 480 - h);
      st->nStepX = Tr(-(w + s) * q), st->nStepY = Tr(-(h + s) * q), st->nRowStepX = Rq, st->nRowStepY = -Rq;
      st->dVX = -q * v, st->dVY = -q * v;
      break;
    }
    case 9: {
      int dR = 640 - tcx, dT = tcy;
      if (dR < dT)
        bx = Tr(a.Xs + 640 - w), by = Tr(tcy + a.Ys - dR);
      else
        bx = Tr(tcx + a.Xs + dT - w), by = Tr(a.Ys);
      st->nStepX = Tr(-(w + s) * q), st->nStepY = Tr((h + s) * q), st->nRowStepX = Rq, st->nRowStepY = Rq;
      st->dVX = -q * v, st->dVY = q * v;
      break;
    }
    case 10: {
      int dL = tcx, dB = 480 - tcy;
      if (dL < dB)
        bx = Tr(a.Xs), by = Tr(tcy + a.Ys + dL - h);
      else
        bx = Tr(tcx + a.Xs - dB), by = Tr(a.Ys + 480 - h);
      st->nStepX = Tr((w + s) * q), st->nStepY = Tr(-(h + s) * q), st->nRowStepX = Rq, st->nRowStepY = Rq;
      st->dVX = q * v, st->dVY = -q * v;
      break;
    }
    case 11: {
      int dL = tcx, dT = tcy;
      if (dL < dT)
        bx = Tr(a.Xs), by = Tr(tcy + a.Ys - dL);
      else
        bx = Tr(tcx + a.Xs - dT), by = Tr(a.Ys);
      st->nStepX = Tr((w + s) * q), st->nStepY = Tr((h + s) * q), st->nRowStepX = Rq, st->nRowStepY = -Rq;
      st->dVX = q * v, st->dVY = q * v;
      break;
    }
    default:
      bx = by = 0, st->nStepX = st->nStepY = 0, st->dVX = st->dVY = 0;
      break;
  }
  if (rows >= 2) {
    // Half the spread of the rows, so that they lie evenly about the target. For R 32, three rows
    // give 32 and four rows give 32 + 16 = 48.
    int o = ((rows - 1) / 2) * R + ((rows % 2) ? 0 : R / 2);
    int oq = Tr(o * q);
    switch (st->nDir) {
      case 2:
      case 3: by -= o; break;
      case 6:
      case 7: bx -= o; break;
      case 8:
      case 11: bx -= oq, by += oq; break;
      case 9:
      case 10: bx -= oq, by -= oq; break;
      default: break;
    }
  }
  AddOffsets(st);
}

// Null means there is nobody to centre on, and the callers then make no objects.
cCharaBase *PatternTarget(cCharaBase *o, cEdShot *sh) {
  switch (sh->m_byOptA) {
    case 0: return o->m_vecTarget.empty() ? nullptr : o->m_vecTarget.At(sh->m_byTargetSlot);
    case 1: return g_HeroList.empty() ? nullptr : &g_HeroList.At(0);
    case 2: return o;
    default: return nullptr;
  }
}

// An aimed shot counts as angled even with angle 0, because its true angle is known only once
// AimAngle has run.
bool Angled(SHOTSTATE *st, cEdShot *sh) { return st->nAngle != 0 || sh->m_byOptB; }

// What one command step may make. A pattern's counts multiply (the thunder's
// rows by its objects by the groups), and a damaged file can ask for millions:
// the step stops making objects at its share of work, or when the list the
// objects go to is full, and says so once.
int s_nSpawnsLeft = 0;
// Raised when the step's count or the list's limit refuses an object, but not when the frame's
// work runs out. The SpawnStep destructor reads it to decide on the report.
bool s_bSpawnCut = false;

// A shot may be launched without a command and then counts as kind 11.
int SpawnKind(cCmdRun *c) { return (c && c->m_pEdCmd) ? c->m_pEdCmd->m_byKind : 11; }

// Blocks go into the grid and not into a list, so they count as 0 here and are held back by the
// per-step count alone.
size_t LiveCount(int nKind) {
  switch (nKind) {
    case 11: return g_PlayScene->m_lstAttack.size();
    case 14: return g_CharaList.size();
    case 15: return g_ItemList.size();
    default: return 0;
  }
}

// One object of the pattern; false when the step may make no more. Past the
// frame's guard the rest of the pattern is not made (each object, refused or
// not, pays for its making and its place test).
bool Spawn(cAttackList *lst, SHOTSTATE *st, cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  if (s_nSpawnsLeft <= 0 || LiveCount(SpawnKind(c)) >= (size_t)kMaxLiveSpawned) {
    s_bSpawnCut = true;
    return false;
  }
  if (!FrameWorkLeft()) return false;
  // Counted before the object is made, so one that SpawnOne then refuses for its place still uses
  // up budget.
  --s_nSpawnsLeft;
  SpawnOne(lst, st, o, c, sh);
  return true;
}

// Around one command step's patterns: the budget given, a cut reported.
struct SpawnStep {
  // The budget is shared by all the groups of one command step, not given anew to each group.
  explicit SpawnStep(cCmdRun *c) : m_nKind(SpawnKind(c)) {
    s_nSpawnsLeft = kMaxSpawnsPerStep;
    s_bSpawnCut = false;
  }
  ~SpawnStep() {
    if (s_bSpawnCut && FirstOverBound(PLAYBOUND_SPAWNS))
      Report("command kind %d: no more objects made in this step (at most %d a step, %d on the stage)", m_nKind,
             kMaxSpawnsPerStep, kMaxLiveSpawned);
  }
  int m_nKind;
};

// The objects share the velocity already in st; only the place moves on between them. A refused
// object ends the line, as later ones would be refused too.
void EmitLine(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  st->nX = st->nBaseX;
  st->nY = st->nBaseY;
  for (int i = 0; i < sh->m_byCount; ++i) {
    if (!Spawn(lst, st, o, c, sh)) return;
    st->nX += st->nStepX;
    st->nY += st->nStepY;
  }
}

void EmitStraightA(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  if (Angled(st, sh))
    PlaceStraightAAngled(st, sh, o);
  else
    PlaceStraightA(st, sh, o);
  EmitLine(lst, o, c, sh, st);
}

void EmitStraightB(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  if (Angled(st, sh))
    PlaceStraightBAngled(st, sh, o);
  else
    PlaceStraightB(st, sh, o);
  EmitLine(lst, o, c, sh, st);
}

void EmitSpread(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  if (Angled(st, sh))
    PlaceSpreadAngled(st, sh, o);
  else
    PlaceSpread(st, sh, o);
  int n = sh->m_byCount, p1 = sh->m_sFormParam[0];
  double centre = sh->m_byOptB ? AimAngle(st->nBaseX + st->nWidth / 2, st->nBaseY + st->nHeight / 2, o, sh, st)
                               : DirAngle(st->nDir);
  // The steps from the middle of the fan to its first object: 2 for five objects, 1.5 for four.
  // Four objects 10 degrees apart about 90 start at 75 and go on to 85, 95 and 105, with none on
  // the middle line.
  double m = (n % 2) ? n / 2 : n / 2 - 0.5;
  double a0 = centre + st->nAngle - p1 * m;
  st->nX = st->nBaseX;
  st->nY = st->nBaseY;
  for (int i = 0; i < n; ++i) {
    VelocityAt(st, a0 + i * p1);
    if (!Spawn(lst, st, o, c, sh)) return;
  }
}

void EmitThunder(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  cCharaBase *t = PatternTarget(o, sh);
  if (!t) return;
  PlaceThunder(st, sh, t);
  // Turns only the flight; the start places still follow the plain direction.
  if (st->nAngle != 0) VelocityAt(st, DirAngle(st->nDir) + st->nAngle);
  int rows = sh->m_sFormParam[1];
  st->nX = st->nBaseX;
  st->nY = st->nBaseY;
  for (int i = 0; i < sh->m_byCount; ++i) {
    // The rows advance a copy, so st keeps the place of the first row for the next step along the
    // flight. No row count above 0 means no objects.
    SHOTSTATE copy = *st;
    for (int r = 0; r < rows; ++r) {
      if (!Spawn(lst, &copy, o, c, sh)) return;
      copy.nX += st->nRowStepX;
      copy.nY += st->nRowStepY;
    }
    st->nX += st->nStepX;
    st->nY += st->nStepY;
  }
}

void EmitExplosion(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  PlaceAtCentre(st, o);
  int n = sh->m_byCount;
  st->nX = st->nBaseX;
  st->nY = st->nBaseY;
  for (int i = 0; i < n; ++i) {
    // Shares the full circle evenly, with eight objects 45 degrees apart, all starting from the
    // owner's centre. The double keeps fractions, so seven objects do not drift from rounding.
    VelocityAt(st, DirAngle(st->nDir) + st->nAngle + (double)i * 360 / n);
    if (!Spawn(lst, st, o, c, sh)) return;
  }
}

// Sets the objects on a ring round the target, flying inward.
void EmitSurround(cAttackList *lst, cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE *st) {
  cCharaBase *t = PatternTarget(o, sh);
  if (!t) return;
  PlaceAtCentre(st, o);
  ANCHOR a = AnchorOf(*t);
  st->nBaseX = Tr(a.l + a.cw2 + a.Xs - st->nWidth / 2 + st->nOfsX);
  st->nBaseY = Tr(a.t + a.ch2 + a.Ys - st->nHeight / 2 + st->nOfsY);
  int n = sh->m_byCount;
  double R = 16.0 * sh->m_sFormParam[0];
  for (int i = 0; i < n; ++i) {
    // The place uses plus cosine and sine and the velocity minus, so each object heads for the
    // middle. At angle 0 with R 32 it stands 32 to the right and flies left.
    double u = (DirAngle(st->nDir) + st->nAngle + (double)i * 360 / n) * kDeg;
    st->nX = st->nBaseX + Tr(R * std::cos(u) + 0.5);
    st->nY = st->nBaseY + Tr(R * std::sin(u) + 0.5);
    st->dVX = -std::cos(u) * st->dSpeed;
    st->dVY = -std::sin(u) * st->dSpeed;
    if (!Spawn(lst, st, o, c, sh)) return;
  }
}

// Mirroring keeps up and down the same for both facings. With angle 30, an owner facing left
// shoots at 0 + 30, left and up; facing right, 180 + 330 = 510 equals 150, right and up.
int GroupAngle(cEdShot *sh, cCharaBase *o, int base) {
  int a = base;
  if (sh->m_bAngleMirror && o->m_bRight) a = 360 - a;
  // A random number is drawn only for a shot with a spread, so adding or dropping a call of this
  // function changes the numbers that later draws get.
  if (sh->m_sSpread != 0) a += RandRange(-sh->m_sSpread, sh->m_sSpread);
  return a;
}

cVector<cEdBlock> *BlockPalette(cEdShot *sh) {
  return sh->m_bySummonPalette == 0 ? &g_CommonPalette.m_Blocks : &g_StageData.m_PaletteBlocks;
}
cVector<cEdChara> *CharaPalette(cEdShot *sh) {
  return sh->m_bySummonPalette == 0 ? &g_CommonPalette.m_Charas : &g_StageData.m_PaletteCharas;
}
cVector<cEdItem> *ItemPalette(cEdShot *sh) {
  return sh->m_bySummonPalette == 0 ? &g_CommonPalette.m_Items : &g_StageData.m_PaletteItems;
}

// The Summon functions test the index here once, and SpawnOne relies on that when it fetches the
// same palette entry for each object.
template <class V>
bool IndexInside(V *list, int index) {
  return list && index >= 0 && index < (int)list->size();
}

// A summon on a full stage whose pattern only works out places before its
// first object, which the bound then refuses: the straight lines not aimed at
// a target and the explosion. A crowd at the bound asks this of every chara.
bool RefusedAtFirst(cCmdRun *c, cEdShot *sh, SHOTSTATE &st) {
  // With a count of 0 the pattern would ask for no object, so nothing would be refused and no cut
  // may be reported.
  if (sh->m_byCount == 0 || LiveCount(SpawnKind(c)) < (size_t)kMaxLiveSpawned) return false;
  const int f = sh->m_byFormation;
  return ((f == 0 || f == 1) && !Angled(&st, sh)) || f == 4;
}

// The common part of the three summons, whose callers have set only the object size. There is one
// group, and the attack list is passed as null because summoned things go to the scene's own lists
// or grid.
void SummonGroup(cCharaBase *o, cCmdRun *c, cEdShot *sh, SHOTSTATE &st) {
  SpawnStep step(c);
  st.nDir = ResolveShotDir(o, sh->m_byDir);
  st.dSpeed = 1.0;
  st.sGroup = 0;
  o->UpdateDrawRect();
  const bool bRefused = RefusedAtFirst(c, sh, st);
  if (bRefused && !g_bCheckFlowLinks) {
    // Marks the cut by hand, since Spawn is not reached, so that the step still reports it.
    s_bSpawnCut = true;
    return;
  }
  // The check plays the pattern out: it must make nothing and meet the bound.
  const size_t nLive = LiveCount(SpawnKind(c));
  st.nOfsX = TruncInt(sh->CalcOffsetX(0, o->m_bRight));
  st.nOfsY = TruncInt(sh->CalcOffsetY(0, o->m_bRight));
  // A formation number past the table makes nothing.
  if (sh->m_byFormation < kShotPatterns) g_ShotPatternTable[sh->m_byFormation](nullptr, o, c, sh, &st);
  if (bRefused && (!s_bSpawnCut || LiveCount(SpawnKind(c)) != nLive)) {
    std::fprintf(stderr, "summon at the bound: formation %d made %zu objects or was not refused\n", sh->m_byFormation,
                 LiveCount(SpawnKind(c)) - nLive);
    std::abort();
  }
}
}  // namespace

// The index is the stored formation number, so the order must stay; RefusedAtFirst also names 0, 1
// and 4 by number.
const SHOTPATTERN g_ShotPatternTable[kShotPatterns] = {
    EmitStraightA,  // 0 直進A
    EmitStraightB,  // 1 直進B
    EmitSpread,     // 2 拡散
    EmitThunder,    // 3 落雷
    EmitExplosion,  // 4 爆発
    EmitSurround,   // 5 包囲
};

// Turns directions relative to the owner into fixed ones. 0 is ahead and 1 behind; 4 is a quarter
// turn clockwise from the facing, down when facing right and up when facing left, and 5 is the
// opposite. 12 takes the key direction held in the current flow, or 0 when there is no flow.
int ResolveShotDir(cCharaBase *o, int nDir) {
  bool right = o->m_bRight != 0;
  switch (nDir) {
    case 0: return right ? 3 : 2;
    case 1: return right ? 2 : 3;
    case 4: return right ? 7 : 6;
    case 5: return right ? 6 : 7;
    case 12: {
      cFlowRun *f = g_PlayScene->m_pCurFlow;
      return KeyDirToMoveDir(f ? f->m_nStartDir : 0, 0, o->m_bRight);
    }
    default: return nDir;
  }
}

void LaunchShot(cAttackList &lst, cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  SpawnStep step(c);
  SHOTSTATE st;
  st.nWidth = st.nHeight = sh->m_bySize * 16;
  st.nDir = ResolveShotDir(o, sh->m_byDir);
  // The patterns measure from drawn rectangles, so the owner and the targets the shot may use are
  // brought up to date first.
  auto refresh = [](cCharaBase *p) {
    if (p && p->m_nCtrl == 1) p->UpdateDrawRect();
  };
  refresh(o);
  if (!o->m_vecTarget.empty()) {
    refresh(o->m_vecTarget.At(sh->m_byTargetSlot));
    if (sh->m_byTargetSlot2 != sh->m_byTargetSlot) refresh(o->m_vecTarget.At(sh->m_byTargetSlot2));
  }
  // The stored speed is in tenths: 40 becomes 4.0.
  st.dSpeed = sh->m_sSpeed * 0.1;
  st.nAngle = GroupAngle(sh, o, sh->m_sAngle);
  st.nRange = sh->m_sRange;
  st.nLife = sh->m_sLife;
  // Counts the groups beyond the first: 0 gives one group, 2 gives three, and a negative number
  // gives none.
  int groups = (int8_t)sh->m_byClones;
  for (int i = 0; i <= groups; ++i) {
    st.sGroup = (int16_t)i;
    st.nOfsX = TruncInt(sh->CalcOffsetX(i, o->m_bRight));
    st.nOfsY = TruncInt(sh->CalcOffsetY(i, o->m_bRight));
    if (sh->m_byFormation < kShotPatterns) g_ShotPatternTable[sh->m_byFormation](&lst, o, c, sh, &st);
    st.dSpeed += sh->m_sSpeedAdd * 0.1;
    // Worked out from the stored angle each time, unlike the running sums beside it, so the random
    // spread of one group does not carry into the next. Angle 10 with 5 added gives 10, 15 and 20
    // before any spread.
    st.nAngle = GroupAngle(sh, o, sh->m_sAngle + sh->m_sAngleAdd * (i + 1));
    st.nRange += sh->m_sRangeAdd;
    st.nLife += sh->m_sLifeAdd;
  }
}

void SummonBlock(cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  if (!IndexInside(BlockPalette(sh), sh->m_sSummonIndex)) return;
  SHOTSTATE st;
  st.nWidth = st.nHeight = 32;
  // In mode 2 PutBlock skips a cell already in this list, so a cell covered twice by one pattern
  // changes once. Clearing it here lets the next command change that cell again.
  if (sh->m_byBlockMode == 2) g_PlayScene->m_vecSummonBlock.clear();
  SummonGroup(o, c, sh, st);
}

void SummonChara(cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  cVector<cEdChara> *list = CharaPalette(sh);
  if (!IndexInside(list, sh->m_sSummonIndex)) return;
  cEdChara &e = list->At(sh->m_sSummonIndex);
  // Only palette entries with control 1 can be summoned; others are passed over without a message.
  if (e.m_byControl != 1) return;
  SHOTSTATE st;
  st.nWidth = st.nHeight = e.m_byGiant * 32;
  SummonGroup(o, c, sh, st);
}

void SummonItem(cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  cVector<cEdItem> *list = ItemPalette(sh);
  if (!IndexInside(list, sh->m_sSummonIndex)) return;
  SHOTSTATE st;
  st.nWidth = st.nHeight = list->At(sh->m_sSummonIndex).m_byGiant * 32;
  SummonGroup(o, c, sh, st);
}

// The kind of the command picks what is made. The id counters for charas and items are passed on
// by reference, so they advance only for what was really placed.
void SpawnOne(cAttackList *pLst, SHOTSTATE *st, cCharaBase *o, cCmdRun *c, cEdShot *sh) {
  int kind = (c && c->m_pEdCmd) ? c->m_pEdCmd->m_byKind : 11;
  cPlayScene &s = *g_PlayScene;
  switch (kind) {
    case 11: {
      if (!pLst) return;
      cAttackObj temp;
      temp.InitFromDef(s.m_nNextAttackId, o, 11, sh, st);
      AddAttackObj(*pLst, temp);
      ++s.m_nNextAttackId;
      cAttackObj &e = pLst->back();
      // Motions 3 and 6 are the ones that keep the target the object was set up with. The change
      // comes before Register, on the list's own copy.
      if (sh->m_byMotion != 3 && sh->m_byMotion != 6) e.m_pTarget = nullptr;
      e.Register();
      // The temporary was never registered: nothing of it stays in the charas.
      temp.m_pTarget = temp.m_pOwner = nullptr;
      break;
    }
    case 13: s.PutBlock(st->nX, st->nY, *sh, BlockPalette(sh)->At(sh->m_sSummonIndex)); break;
    case 14: {
      uint8_t facing = (uint8_t)(sh->m_bReverseFacing ? !o->m_bRight : o->m_bRight);
      cEdChara &e = CharaPalette(sh)->At(sh->m_sSummonIndex);
      // The group is the palette entry's own, the owner's with force mode 1, or the one given in
      // the command with mode 2.
      int group = e.m_byGroup;
      if (sh->m_byForceMode == 1) group = o->m_EdChara.m_byGroup;
      if (sh->m_byForceMode == 2) group = sh->m_byForce;
      s.SpawnChara(g_CharaList, st->nX, st->nY, group, facing, *sh, e, s.m_nNextCharaId, o);
      break;
    }
    case 15: s.SpawnItem(g_ItemList, st->nX, st->nY, *sh, ItemPalette(sh)->At(sh->m_sSummonIndex), s.m_nNextItemId); break;
    default: break;
  }
}

// Gives the whole-degree angle from a stage point to the owner's target. Without a target it
// points straight ahead, 180 facing right and 0 facing left.
int AimAngle(int x, int y, cCharaBase *o, cEdShot *sh, SHOTSTATE *st) {
  cCharaBase *t = o->m_vecTarget.empty() ? nullptr : o->m_vecTarget.At(sh->m_byTargetSlot);
  if (!t) return o->m_bRight ? 180 : 0;
  ANCHOR a = AnchorOf(*t);
  bool scrolls = ScrollSpeedX() != 0 || ScrollSpeedY() != 0;
  // When the view scrolls and carries the target along but not the shot, a straight line would
  // miss, so the velocity is worked out in screen dots and its angle is returned.
  if (scrolls && !sh->m_bFollowScroll && t->m_bScrollSync) {
    cAttackObj temp;
    temp.InitFromDef(0, o, 11, sh, st);
    temp.m_bScrollSync = 0;
    double k = g_StageData.m_dFrameFactor;
    // Speed for one sub-step, with the group's increase taken from the temporary shot. Speed 40 at
    // a frame factor of 2 gives 2.0.
    double u = (sh->m_sSpeed + temp.m_sTag * sh->m_sSpeedAdd) * 0.1 / k;
    double vx = 0, vy = 0;
    int dir = 0;
    CalcVelocityToPoint(vx, vy, dir, t, x - Tr(a.Xs), y - Tr(a.Ys), a.l + a.cw2, a.t + a.ch2, u, false, true, false);
    temp.m_pTarget = temp.m_pOwner = nullptr;
    // Back from sub-steps to a whole frame. This replaces the caller's speed, so velocities must
    // be computed after the aim.
    st->dSpeed = std::sqrt(vx * vx + vy * vy) * k;
    return Tr(std::atan2(vy, vx) * kToDeg + 180);
  }
  double dx = Tr(a.Xs) + a.cw2 + a.l - x, dy = Tr(a.Ys) + a.ch2 + a.t - y;
  // The 180 turns atan2, whose 0 is right, to the 0-is-left scale, and 0.5 rounds before the cut.
  // A target straight above gives -90 + 180 = 90.
  return Tr(std::atan2(dy, dx) * kToDeg + 180 + 0.5);
}
