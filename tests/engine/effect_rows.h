// The chara-effect and screen-effect tables of the database built from rows in
// code, with the run entries start-up computes from them; everything changed
// is put back when the guard goes.
#pragma once

#include <initializer_list>

#include "app/shell/shell_hooks.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "engine/play_display.h"
#include "flow/flow_display.h"
#include "test_support.h"

struct ROWSPEC {
  int nKind, p0, p1, p2, p3, p4;
};

class EffectTables {
public:
  ~EffectTables() { ResetFlowDisplay(); }

  // Row 0 is "none"; the rows follow from 1.
  template <class Row>
  static void Fill(cVector<Row> &table, std::initializer_list<ROWSPEC> rows) {
    table.assign(1, Row());
    table.At(0).m_nKind = 0;
    for (const ROWSPEC &r : rows) {
      Row row;
      row.m_nKind = r.nKind;
      const int p[5] = {r.p0, r.p1, r.p2, r.p3, r.p4};
      for (int i = 0; i < 5; ++i) row.m_nParam[i] = p[i];
      table.push_back(row);
    }
  }
  static void Build(std::initializer_list<ROWSPEC> chara, std::initializer_list<ROWSPEC> screen) {
    Fill(g_Database.m_CharaEffect, chara);
    Fill(g_Database.m_ScrEffect, screen);
    LinkPlayDisplay();
    g_Database.CopyReverseTables();
    MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
    MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
  }

private:
  ScopedValue<cVector<cDbCharaEffect>> m_Ce{g_Database.m_CharaEffect}, m_CeRev{g_Database.m_CharaEffectRev};
  ScopedValue<cVector<cDbScrEffect>> m_Se{g_Database.m_ScrEffect}, m_SeRev{g_Database.m_ScrEffectRev};
  ScopedValue<cVector<cCharaEffectRun>> m_Runs{g_CharaEffectRuns}, m_RunsRev{g_CharaEffectRunsRev};
  ScopedValue<cVector<cScrEffectRun>> m_SRuns{g_ScrEffectRuns}, m_SRunsRev{g_ScrEffectRunsRev};
  ScopedValue<void (*)(cCharaEffectRun &, int16_t, int)> m_CSetup{g_pfnSetupCharaEffectRun};
  ScopedValue<void (*)(cScrEffectRun &, int16_t, int)> m_SSetup{g_pfnSetupScrEffectRun};
  ScopedValue<SHELLHOOKS> m_Hooks{g_ShellHooks};
};
