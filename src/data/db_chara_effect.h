// Chara effects (CharaEffect.dat) and screen effects (ScrEffect.dat): a kind
// and its five parameters. Row 0 of each table stands for no effect.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

class cDbCharaEffect : public cRecord {
public:
  std::string m_strName;
  int32_t m_nKind = 1;      // 0 no effect
  int32_t m_nParam[5] = {};  // parameter 0 is the run time in tenths of a second

  // Built for 782, cleared, kind 1 (also the fill of the table reader).
  cDbCharaEffect();
  cDbCharaEffect(const cDbCharaEffect &src);
  cDbCharaEffect &operator=(const cDbCharaEffect &src);
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;

  static constexpr size_t kMinBytes = kMinRecordBytes;

protected:
  // Files of 510 and older hold one parameter that newer editors default.
  struct OldParamFix {
    int32_t nKind, nParam, nValue;
  };
  void ApplyOldParamFixes(const OldParamFix *fixes, int nFixes);
};

// The same record under the screen-effect kinds.
class cDbScrEffect : public cDbCharaEffect {
public:
  cDbScrEffect() = default;
  cDbScrEffect(const cDbScrEffect &src);
  cDbScrEffect &operator=(const cDbScrEffect &src);
  void Load(cFile &f) override;
};
