// Scripted runs of the real player, headless, in a game folder the demo
// generator made: System.ini, keys, dialog steps, message-box answers and a
// frame count in; the exit, the report log and the play log (one line per play
// frame) out. The end-to-end tests of every screen use it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base.h"
#include "test_support.h"

struct SCRIPT {
  std::vector<std::string> args;  // the command line (a stage file plays as a test play)
  std::string keys;               // QV_KEYS lines "<count> <keys>"; empty: no keys
  std::string dialogs;            // QV_DIALOGS steps ("click 1000;file NAME")
  std::string answers;            // QV_ANSWERS ("yes,no")
  int nFrames = 0;                // QV_FRAMES; 0: the run ends by itself (Esc, a quit, a close)
  bool bPlayLog = true;           // QV_PLAYLOG into the folder
  std::vector<std::string> env;   // further NAME=value entries
  int nDeadlineSeconds = kProgramDeadlineSeconds;
};

class ScriptedGame {
public:
  // The demo game in a fresh working folder, data\ already made from default\ (so
  // no run asks for it), and a System.ini that starts in a window without the
  // launcher.
  explicit ScriptedGame(const std::string &tag) : m_Cwd("run_" + tag) {
    RUN demo = RunProgram("qv_demo", {"."});
    EXPECT_EQ(demo.nExit, 0) << demo.err;
    std::error_code ec;
    std::filesystem::copy(Dir() / "default", Dir() / "data", std::filesystem::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
    FlushPathCache();
    WriteIni("Direct3D=1\r\nWindowMode=1\r\n");
  }

  const std::filesystem::path &Dir() const { return m_Cwd.Dir(); }
  // System.ini from its lines; the closing "Exit" line is added.
  void WriteIni(const std::string &lines) { m_Cwd.Write("System.ini", lines + "Exit\r\n"); }
  void Write(const std::filesystem::path &rel, const std::string &content) { m_Cwd.Write(rel, content); }

  // A record file of the game (a Windows path from the game folder) read, changed
  // and written back; false when either end fails.
  template <class R, class F>
  bool EditRecord(const char *path, F edit) {
    ScopedValue<uint32_t> version(g_DataVersion, kDataVersion);
    R record;
    if (!record.LoadFile(path)) return false;
    edit(record);
    bool ok = record.SaveFile(path) == 1;
    FlushPathCache();
    return ok;
  }

  RUN Run(const SCRIPT &s) {
    std::vector<std::string> env = s.env;
    env.push_back("QV_FRAMES=" + std::to_string(s.nFrames));
    if (!s.keys.empty()) {
      m_Cwd.Write("run_keys.txt", s.keys);
      env.push_back("QV_KEYS=" + (Dir() / "run_keys.txt").string());
    }
    if (!s.dialogs.empty()) env.push_back("QV_DIALOGS=" + s.dialogs);
    if (!s.answers.empty()) env.push_back("QV_ANSWERS=" + s.answers);
    std::filesystem::remove(Dir() / "play_log.txt");
    if (s.bPlayLog) env.push_back("QV_PLAYLOG=" + (Dir() / "play_log.txt").string());
    RUN r = RunProgram("quorvane", s.args, env, s.nDeadlineSeconds);
    FlushPathCache();
    return r;
  }

  // The report log of the runs so far, as UTF-8.
  std::string Report() const { return SJISToUTF8(ReadText(Dir() / "Report_Game.txt")); }
  // The play log of the last run, one entry per play frame.
  std::vector<std::string> PlayLog() const {
    std::vector<std::string> lines;
    std::string text = ReadText(Dir() / "play_log.txt"), line;
    for (char c : text) {
      if (c != '\n') {
        line += c;
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    return lines;
  }

private:
  ScopedTempCwd m_Cwd;
};

// The number in a play-log line after the given word ("frame", "score", ...); -1 without it.
inline long long PlayLogValue(const std::string &line, const std::string &word) {
  const std::string padded = " " + line + " ";
  size_t p = padded.find(" " + word + " ");
  if (p == std::string::npos) return -1;
  return std::stoll(padded.substr(p + word.size() + 2));
}

// One press of a key in QV_KEYS lines: held for two frames, then let go; n times.
inline std::string Press(const char *key, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("2 ") + key + "\n4 -\n";
  return s;
}
// Long enough for a fade-out and the next screen's fade-in.
inline constexpr char kSettle[] = "40 -\n";
