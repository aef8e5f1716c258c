// Window.dat: where the window was at the last close, read as start-up places the window.
#include "app/shell/main_wnd.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Window.dat") {
  cWindowPos loaded;
  if (!loaded.LoadFile(path)) return;
  g_WindowPos.Set(loaded.m_nX, loaded.m_nY, loaded.m_nWidth, loaded.m_nHeight, loaded.m_bMaximised);
}
