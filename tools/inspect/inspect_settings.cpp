// The player's own settings files in the inspector: Window.dat and Boot.dat.
#include "app/shell/boot_data.h"
#include "app/shell/main_wnd.h"
#include "inspect.h"

#include <strings.h>

namespace {
// Registers inspectors for the two settings files, matched by whole name without regard to case.
// Each loads its file into a local object and writes labelled lines straight to the dump, without
// a cNames table.
bool Named(const std::string &name, const char *want) { return strcasecmp(name.c_str(), want) == 0; }
}  // namespace

void AddSettingsInspectors() {
  Inspectors().push_back({"window position (Window.dat)", [](const std::string &name) { return Named(name, "Window.dat"); },
                          [](const char *path, cDump &d) {
                            cWindowPos r;
                            // Returning before the first Line means a file that fails to load
                            // leaves no partial output.
                            if (!r.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            // The labels are written by hand, so a member added to cWindowPos
                            // needs a line of its own here to be shown.
                            d.Line("x", std::to_string(r.m_nX));
                            d.Line("y", std::to_string(r.m_nY));
                            d.Line("width", std::to_string(r.m_nWidth));
                            d.Line("height", std::to_string(r.m_nHeight));
                            d.Line("maximised", std::to_string(r.m_bMaximised));
                            return true;
                          }});
  Inspectors().push_back({"launcher choice (Boot.dat)", [](const std::string &name) { return Named(name, "Boot.dat"); },
                          [](const char *path, cDump &d) {
                            cBootData r;
                            if (!r.LoadFile(path)) return false;
                            d.Line("version", std::to_string(g_FileVersion));
                            // to_string turns the flag into a number, so it reads as digits, not
                            // as true or false.
                            d.Line("use Direct3D", std::to_string(r.m_bUseDirect3D));
                            d.Line("do not show", std::to_string(r.m_bDoNotShow));
                            return true;
                          }});
}
