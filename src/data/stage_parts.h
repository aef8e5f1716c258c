// The small records of a stage's settings part: removal margins, background
// layers and stage-variable names. Each body in a file is a plain record body.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

// How far beyond the view an object may go before it is removed, per edge.
class cEdArea : public cRecord {
public:
  int32_t m_bLeft = 0;
  int32_t m_bRight = 0;
  int32_t m_bTop = 0;
  int32_t m_bBottom = 0;
  int32_t m_nLeft = 0;  // margins in blocks beyond the view's edges
  int32_t m_nRight = 0;
  int32_t m_nTop = 0;
  int32_t m_nBottom = 0;

  cEdArea();
  void BuildFieldTable(int nVersion) override;
  void Set(int bLeft, int bRight, int bTop, int bBottom, int nLeft, int nRight, int nTop, int nBottom);
};

// One background layer of a stage.
class cEdBack : public cRecord {
public:
  int32_t m_bShow = 1;
  int32_t m_bFill = 0;  // one colour instead of the picture
  int32_t m_nFillColor = 16;
  int32_t m_nLayer = 0;  // drawing pass 0 or 1
  double m_dRateX = 0.1;
  double m_dRateY = 0.1;
  int32_t m_bAutoX = 0;
  int32_t m_bAutoY = 0;
  double m_dPosX = 0.0;  // auto-scroll offset, reset at every stage start
  double m_dPosY = 0.0;
  std::string m_strFile;
  // Older editors stored two ints where the offsets now stand; read and dropped.
  int32_t m_anDropped[2] = {0, 0};

  cEdBack();
  void SetDefault();
  void BuildFieldTable(int nVersion) override;
};

// The name of one stage variable.
class cValInfo : public cRecord {
public:
  std::string m_strName;

  cValInfo();
  void BuildFieldTable(int nVersion) override;
};

// The field table that several two-int records share: two int32, in order,
// no string and no version gate.
void BuildTwoIntFieldTable(cRecord &rec, int32_t *pFirst, int32_t *pSecond);
