/*
 * Parses a key script into runs of frames and replays it as key presses and releases.
 * LoadKeyScript builds the whole list before it takes the lock, so a bad line leaves the script in
 * use untouched. KeyScriptStep then compares the current run's keys with those held after the
 * previous step and injects just the differences. One mutex guards the state they share.
 */
#include "platform/window_keys.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace {

struct KeyRun {
  int nFrames;
  std::set<int> keys;
};

struct KeyScript {
  std::mutex lock;
  bool active = false;
  std::vector<KeyRun> runs;
  size_t run = 0;
  int frame = 0;
  std::set<int> held;
};

// Never freed, so a thread still running while statics are destroyed can use the lock.
KeyScript &KS() {
  static auto *s = new KeyScript;
  return *s;
}

const struct {
  const char *name;
  int vk;
} kNames[] = {
    {"left", VK_LEFT},     {"right", VK_RIGHT}, {"up", VK_UP},     {"down", VK_DOWN},   {"space", VK_SPACE},
    {"enter", VK_RETURN},  {"return", VK_RETURN}, {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE}, {"alt", VK_MENU},
    {"shift", VK_SHIFT},   {"ctrl", VK_CONTROL}, {"tab", VK_TAB},   {"backspace", VK_BACK},
};

}  // namespace

int VKFromKeyName(const std::string &raw) {
  std::string name;
  for (char c : raw) name += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const auto &row : kNames)
    if (name == row.name) return row.vk;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 'A' + (name[0] - 'a');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
  if (name.size() >= 2 && name[0] == 'f') {
    int n = std::atoi(name.c_str() + 1);
    // Comparing with the rebuilt name rejects what atoi lets through, such as "f05" or "f1x"; "f5"
    // gives 0x74.
    if (n >= 1 && n <= 12 && name == "f" + std::to_string(n)) return 0x70 + n - 1;
  }
  return 0;
}

bool LoadKeyScript(const char *path, std::string *pError) {
  std::ifstream in(path ? path : "");
  if (!in) {
    if (pError) *pError = std::string("the keys file ") + (path ? path : "") + " cannot be read";
    return false;
  }
  std::vector<KeyRun> runs;
  std::string line;
  for (int nLine = 1; std::getline(in, line); ++nLine) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string count, keys;
    char *end = nullptr;
    ls >> count >> keys;
    long n = std::strtol(count.c_str(), &end, 10);
    KeyRun run{(int)n, {}};
    // The upper bound keeps n within int, so the narrowed count in run is exact whenever the line
    // is accepted.
    bool ok = !count.empty() && *end == '\0' && n > 0 && n < 100000000 && !keys.empty();
    if (ok && keys != "-") {
      std::stringstream ks(keys);
      std::string name;
      while (ok && std::getline(ks, name, '+')) {
        int vk = VKFromKeyName(name);
        ok = vk != 0;
        run.keys.insert(vk);
      }
    }
    if (!ok) {
      if (pError) *pError = "line " + std::to_string(nLine) + " of the keys file is not \"<count> <keys>\": " + line;
      return false;
    }
    runs.push_back(run);
  }
  std::lock_guard<std::mutex> g(KS().lock);
  // held stays as it is: keys still down from an earlier script are released by the next step.
  KS().runs = runs;
  KS().run = 0;
  KS().frame = 0;
  KS().active = true;
  return true;
}

bool KeyScriptActive() {
  std::lock_guard<std::mutex> g(KS().lock);
  return KS().active;
}

void KeyScriptStep() {
  std::set<int> want, up, down;
  {
    std::lock_guard<std::mutex> g(KS().lock);
    KeyScript &s = KS();
    if (!s.active) return;
    if (s.run < s.runs.size()) {
      want = s.runs[s.run].keys;
      // With "2 z" then "4 -", steps 1 and 2 want z, the second moves to the next run, and step 3
      // releases it.
      if (++s.frame >= s.runs[s.run].nFrames) {
        s.frame = 0;
        ++s.run;
      }
    }
    // Past the last run want is empty, so whatever is still held goes up here.
    for (int vk : s.held)
      if (!want.count(vk)) up.insert(vk);
    for (int vk : want)
      if (!s.held.count(vk)) down.insert(vk);
    s.held = want;
  }
  // Injected after the lock is released, since the mutex is not recursive and a call back into
  // KeyScriptActive would deadlock.
  for (int vk : up) WindowInjectKey(vk, false);
  for (int vk : down) WindowInjectKey(vk, true);
}
