// System.ini: the player's switches, read over a new project's defaults as start-up reads them.
#include "app/shell/system_ini.h"
#include "data/system_data.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("System.ini") {
  static const cSystemData *s_pDefaults = [] {
    cSystemData *p = new cSystemData();
    p->SetDefault();
    return p;
  }();
  SYSTEMINI ini;
  SetDefaultSystemIni(&ini, s_pDefaults->m_IniKey);
  if (!LoadSystemIni(path, &ini, s_pDefaults->m_IniKey)) SetDefaultSystemIni(&ini, s_pDefaults->m_IniKey);
}
