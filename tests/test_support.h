// Small helpers shared by the test executables.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/record.h"
#include "platform/fs.h"
#include "platform/ui.h"
#include "platform/window.h"

// A small generator of the tests' own, so that their random worlds depend on
// nothing the program draws.
struct TESTRAND {
  uint32_t s;
  int Next(int n) {
    s = s * 1103515245u + 12345u;
    return (int)((s >> 16) % (uint32_t)n);
  }
};

// A global set to a value for the life of the object, then restored, so that a
// failing assertion does not leak it into the next test.
template <class T>
class ScopedValue {
public:
  ScopedValue(T &ref, const T &value) : ref_(ref), old_(ref) { ref_ = value; }
  explicit ScopedValue(T &ref) : ref_(ref), old_(ref) {}  // restore only
  ~ScopedValue() { ref_ = old_; }
  ScopedValue(const ScopedValue &) = delete;
  ScopedValue &operator=(const ScopedValue &) = delete;

private:
  T &ref_;
  T old_;
};

// Message boxes answered from a script for the life of the object.
struct ScopedMessageBoxScript {
  explicit ScopedMessageBoxScript(const std::vector<int> &answers = {}, bool bAnswerOnUIThread = false) {
    SetMessageBoxScript(answers, bAnswerOnUIThread);
  }
  ~ScopedMessageBoxScript() { EndMessageBoxScript(); }
};

// Dialogs answered from a script for the life of the object.
struct ScopedDialogScript {
  explicit ScopedDialogScript(const std::vector<std::string> &steps) { SetDialogScript(steps); }
  ~ScopedDialogScript() { EndDialogScript(); }
  ScopedDialogScript(const ScopedDialogScript &) = delete;
  ScopedDialogScript &operator=(const ScopedDialogScript &) = delete;
};

// A fresh empty folder that is the working folder for the life of the object.
class ScopedTempCwd {
public:
  explicit ScopedTempCwd(const std::string &tag) {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("qv_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    FlushPathCache();
  }
  ~ScopedTempCwd() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    FlushPathCache();
  }
  const std::filesystem::path &Dir() const { return dir_; }
  // Writes a file (creating its folders) under the folder.
  void Write(const std::filesystem::path &rel, const std::string &content) {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << content;
  }

private:
  std::filesystem::path old_, dir_;
};

// The programs of the build lie in the folder of the test executables.
inline std::filesystem::path ToolPath(const char *name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

inline std::string ReadText(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// How often what stands in text (overlapping ones each counted).
inline int CountOf(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct RUN {
  int nExit = -1;       // -1 when it did not end by itself
  bool bTimedOut = false;
  std::string out, err;
};

// How long a program of the build may run in a test (sanitizer builds on a busy
// machine are slow; a program that hangs is ended then).
constexpr int kProgramDeadlineSeconds = 180;

// Starts a program (StartProgram: one of the build) in the working folder with its
// arguments and extra NAME=value environment entries (before the test's own, so they
// win), its output and errors caught in the two files; -1 when it could not be started.
inline pid_t StartProgramAt(const std::string &exe, const std::vector<std::string> &args,
                            const std::vector<std::string> &extraEnv, const std::filesystem::path &outFile,
                            const std::filesystem::path &errFile) {
  extern char **environ;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> argv{const_cast<char *>(exe.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char **e = environ; *e; ++e) env.push_back(*e);
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
inline pid_t StartProgram(const char *tool, const std::vector<std::string> &args,
                          const std::vector<std::string> &extraEnv, const std::filesystem::path &outFile,
                          const std::filesystem::path &errFile) {
  return StartProgramAt(ToolPath(tool).string(), args, extraEnv, outFile, errFile);
}

// Waits for a started program, polling every 10 ms against the deadline: its exit
// status, -1 when it ended otherwise (or never started), -2 when it was still
// running at the deadline and was killed.
inline int WaitProgram(pid_t pid, int nDeadlineSeconds) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t done = 0;
  for (long n = 0; done == 0 && n < nDeadlineSeconds * 100L; ++n) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) usleep(10000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
  return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program of the build to its end (StartProgram, then WaitProgram), its
// output and errors caught in files of the working folder. A program still running
// at the deadline is killed: bTimedOut, nExit -1.
inline RUN RunProgram(const char *tool, const std::vector<std::string> &args,
                      const std::vector<std::string> &extraEnv = {},
                      int nDeadlineSeconds = kProgramDeadlineSeconds) {
  RUN r;
  const std::filesystem::path outFile = std::filesystem::current_path() / "tool.out";
  const std::filesystem::path errFile = std::filesystem::current_path() / "tool.err";
  int nExit = WaitProgram(StartProgram(tool, args, extraEnv, outFile, errFile), nDeadlineSeconds);
  r.bTimedOut = nExit == -2;
  r.nExit = r.bTimedOut ? -1 : nExit;
  r.out = ReadText(outFile);
  r.err = ReadText(errFile);
  return r;
}

// A record saved as a file holds it: the version word and one record body.
inline std::vector<uint8_t> SaveBytes(cRecord &r) {
  cFile f({}, true);
  f.WriteValue(g_DataVersion);
  r.Save(f);
  return f.Bytes();
}

// Loads a record from a file image; true when the stream was not damaged.
// pRemaining receives the bytes the record left unread.
inline bool LoadBytes(cRecord &r, const std::vector<uint8_t> &bytes, size_t *pRemaining = nullptr) {
  cFile *f = OpenLoadBytes(bytes);
  r.Load(*f);
  bool ok = !f->Damaged();
  if (pRemaining) *pRemaining = f->Remaining();
  CloseFile(f);
  return ok;
}
