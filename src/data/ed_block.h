// Block definitions: palette entries and placed blocks of a stage.
#pragma once

#include "data/ed_def.h"

struct DDSURFACEDATA;

class cEdBlock : public cEdDef {
public:
  // The smallest body a block has in a file: an empty record, the position and
  // empty flag and condition lists.
  static constexpr size_t kMinBytes = kMinRecordBytes + 4 + 4 + 4;

  cEdBlock();
  cEdBlock(const cEdBlock &src);
  cEdBlock &operator=(const cEdBlock &src);

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  void Inherit();
  void Validate();
  void CheckDefIndex();
  // 0 passes, 1 solid, 2 deadly, toward an object of contact group nGroup.
  uint8_t GetHitMode(int nGroup);
  // Draws the block's cell, and its special icon when shown, at (x, y).
  void Draw(DDSURFACEDATA *lpDst, int x, int y);

  int16_t m_sGraphic = 0;
  uint8_t m_byGraphicKind = 0;
  int16_t m_sGraphicRow = 0;
  uint8_t m_byLayer = 0;
  uint8_t m_byHidden = 0;
  uint8_t m_bySpecialIconShow = 0;
  int16_t m_sSpecialIcon = 0;
  uint8_t m_byHitMode = 1;
  int8_t m_cExemptGroup = -1;
  uint8_t m_byEffect = 0;
  int32_t m_nEffectX = 0;
  uint8_t m_byItemKind = 0;
  int16_t m_sItemIndex = 0;
  uint8_t m_byProtected = 0;
};

constexpr int kBlockInheritGroups = 11;
typedef void (*BLOCKINHERIT)(cEdBlock &dst, const cEdBlock &src);
extern const BLOCKINHERIT g_BlockInheritTable[kBlockInheritGroups];

// One cell of the play scene's block grid: the block and its met latch.
class cBlockCell : public cEdBlock {
public:
  int32_t m_bCondMet = 0;
};

// The engine answers these: whether a block's appear conditions hold now
// (unset: they hold), and the drawing of a block's cell and of one special
// icon from the mark sheet (unset: nothing is drawn).
extern int (*g_pfnCheckBlockAppear)(cEdBlock &block);
extern void (*g_pfnDrawBlockCell)(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow);
extern void (*g_pfnDrawMarkIcon)(DDSURFACEDATA *lpDst, int x, int y, int nSrcX, int nSrcY);
