#include "platform/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> SplitProgramPath(const std::string &path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = (unsigned char)path[i];
    if (IsSJISLeadByte(c) && i + 1 < path.size() && IsSJISTrailByte((unsigned char)path[i + 1])) {
      cur.push_back(path[i]);
      cur.push_back(path[++i]);
    } else if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back((char)c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool IsAbsoluteProgramPath(const char *path) { return path && (path[0] == '/' || path[0] == '\\'); }

static bool HasDriveOrUNC(const char *path) {
  if (path[0] && path[1] == ':') return true;
  return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// Folder listings, kept so that finding a name in any letter case costs one
// scan of the folder; refreshed once when a name is not found.
static std::mutex s_CacheLock;
static std::map<std::string, std::vector<std::string>> s_Listings;

void FlushPathCache() {
  std::lock_guard<std::mutex> lock(s_CacheLock);
  s_Listings.clear();
}

static std::string FoldCase(const std::string &s) {
  std::string r = s;
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return r;
}

static bool Exists(const std::string &p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

static const std::vector<std::string> &Listing(const std::string &dir, bool refresh) {
  auto it = s_Listings.find(dir);
  if (it != s_Listings.end() && !refresh) return it->second;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator d(dir.empty() ? "." : dir, ec), end; !ec && d != end; d.increment(ec))
    names.push_back(d->path().filename().string());
  return s_Listings[dir] = std::move(names);
}

// The name of an entry of dir matching name in any letter case, or name itself.
static std::string MatchComponent(const std::string &dir, const std::string &name) {
  std::string joined = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (Exists(joined)) return name;
  std::string folded = FoldCase(name);
  std::lock_guard<std::mutex> lock(s_CacheLock);
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string &entry : Listing(dir, pass == 1))
      if (FoldCase(entry) == folded) return entry;
  }
  return name;
}

// The working folder as the system gives it, and in program form. Only names
// below it are the game's own (Shift-JIS); the folder's own path may hold
// characters Shift-JIS has no form for (café, 한국, an emoji), so it is never
// converted back: a program path that starts with its program form stands for it.
struct WorkingFolder {
  std::string real;
  std::vector<std::string> program;
};

static bool GetWorkingFolder(WorkingFolder &wf) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return false;
  wf.real = cwd.string();
  wf.program = SplitProgramPath(UTF8ToSJIS(wf.real));
  return true;
}

// The one resolver. A name the game's own files give (bGame) stays inside the game
// folder: from the root only when it spells the game folder's own path, and never
// climbing above it. A path the player chose goes where it says.
static std::string Resolve(const char *path, bool bGame) {
  if (!path || !*path || HasDriveOrUNC(path)) return "";
  bool absolute = IsAbsoluteProgramPath(path);
  std::string out = absolute ? "/" : "";
  int depth = 0, floor = 0;
  std::vector<std::string> parts = SplitProgramPath(path);
  size_t first = 0;
  WorkingFolder wf;
  if (absolute && GetWorkingFolder(wf) && !wf.program.empty() && parts.size() >= wf.program.size() &&
      std::equal(wf.program.begin(), wf.program.end(), parts.begin())) {
    out = wf.real;
    first = wf.program.size();
    depth = (int)first;
    if (bGame) floor = depth;
  } else if (absolute && bGame) {
    return "";
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string &sjis = parts[i];
    if (sjis == ".") continue;
    if (sjis == "..") {
      // Data and user paths never reach above the working folder.
      if ((bGame || !absolute) && depth == floor) return "";
      if (depth > 0) {
        size_t cut = out.find_last_of('/');
        out = cut == std::string::npos ? "" : (cut == 0 ? "/" : out.substr(0, cut));
        --depth;
      }
      continue;
    }
    std::string name = MatchComponent(out, SJISToUTF8(sjis));
    out = out.empty() ? name : (out == "/" ? "/" + name : out + "/" + name);
    ++depth;
  }
  if (out.empty()) out = ".";
  return out;
}

std::string ResolvePath(const char *path) { return Resolve(path, false); }

std::string ResolveGamePath(const char *path) { return Resolve(path, true); }

// Refused names are told once each, so that a picture shown every frame under a
// refused name writes one line, not one a frame; past the bound, one last line.
static constexpr size_t kMaxToldRefusals = 256;
static std::mutex s_ToldLock;
static std::vector<std::string> s_Told;
static bool s_bToldBound = false;

static void TellRefused(const char *path, const char *why) {
  {
    std::lock_guard<std::mutex> lock(s_ToldLock);
    if (std::find(s_Told.begin(), s_Told.end(), path) != s_Told.end()) return;
    if (s_Told.size() >= kMaxToldRefusals) {
      if (s_bToldBound) return;
      s_bToldBound = true;
      why = nullptr;
    } else {
      s_Told.push_back(path);
    }
  }
  if (why)
    PlatformLog("%s : %s; not read", path, why);
  else
    PlatformLog("%zu file names refused; those that follow are not told", kMaxToldRefusals);
}

void ForgetRefusedNames() {
  std::lock_guard<std::mutex> lock(s_ToldLock);
  s_Told.clear();
  s_bToldBound = false;
}

// A regular file opened for reading, or null. Whatever else stands at the path (a
// device, a named pipe, a folder, a socket) is refused on its description alone;
// the open itself does not wait on a pipe, and the file opened is looked at again,
// in case the name was changed between the two looks.
static FILE *OpenRegular(const std::string &real, const char *path) {
  struct stat st;
  if (real.empty() || ::stat(real.c_str(), &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    TellRefused(path, "not a regular file");
    return nullptr;
  }
  int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    TellRefused(path, "not a regular file");
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *fp = ::fdopen(fd, "rb");
  if (!fp) ::close(fd);
  return fp;
}

FILE *OpenGameFile(const char *path) {
  if (!path || !*path) return nullptr;
  const std::string real = ResolveGamePath(path);
  if (real.empty()) {
    TellRefused(path, "outside the game folder");
    return nullptr;
  }
  return OpenRegular(real, path);
}

FILE *OpenRegularFile(const char *path) {
  if (!path || !*path) return nullptr;
  return OpenRegular(ResolvePath(path), path);
}

bool PathTooLongForFileSystem(const char *path) {
  const std::string real = ResolvePath(path);
  if (real.empty()) return false;
  if (real.size() + 1 > PATH_MAX) return true;
  const bool absolute = real[0] == '/';
  std::string dir = absolute ? "/" : ".";
  long nameMax = NAME_MAX;
  for (size_t start = absolute ? 1 : 0; start < real.size();) {
    size_t end = real.find('/', start);
    if (end == std::string::npos) end = real.size();
    const std::string name = real.substr(start, end - start);
    // Each file system has its own limit; a folder that is not there keeps the one
    // of the folder above it.
    const long n = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (n > 0) nameMax = n;
    if ((long)name.size() > nameMax) return true;
    dir = dir == "." ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    start = end + 1;
  }
  return false;
}

FILE *OpenFile(const char *path, const char *mode) {
  std::string p = ResolvePath(path);
  if (p.empty()) return nullptr;
  FILE *fp = std::fopen(p.c_str(), mode);
  if (fp && std::strchr(mode, 'w')) FlushPathCache();
  return fp;
}

DWORD GetFileAttributesA(const char *path) {
  std::string p = ResolvePath(path);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryA(const char *path, void *) {
  std::string p = ResolvePath(path);
  if (p.empty()) return FALSE;
  FlushPathCache();
  return ::mkdir(p.c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(const char *path) {
  std::string p = ResolvePath(path);
  if (p.empty()) return FALSE;
  FlushPathCache();
  return ::unlink(p.c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD cchBuffer, char *buffer) {
  WorkingFolder wf;
  if (!GetWorkingFolder(wf)) return 0;
  std::string s = UTF8ToSJIS(wf.real);
  if (!buffer || s.size() + 1 > cchBuffer) return (DWORD)(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

BOOL SetCurrentDirectoryA(const char *path) {
  std::string p = ResolvePath(path);
  if (p.empty()) return FALSE;
  FlushPathCache();
  return ::chdir(p.c_str()) == 0 ? TRUE : FALSE;
}

BOOL PathIsRelativeA(const char *path) {
  if (!path) return TRUE;
  return (IsAbsoluteProgramPath(path) || HasDriveOrUNC(path)) ? FALSE : TRUE;
}

DWORD GetFullPathNameA(const char *path, DWORD cchBuffer, char *buffer, char **filePart) {
  if (!path || !*path) return 0;
  std::string full;
  if (PathIsRelativeA(path)) {
    char cwd[4096];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n == 0 || n >= sizeof cwd) return 0;
    full = cwd;
  }
  // Normalise: components joined with '\', "." dropped, ".." taking one back.
  std::vector<std::string> parts = SplitProgramPath(full);
  for (const std::string &c : SplitProgramPath(path)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string out;
  for (const std::string &c : parts) out += "\\" + c;
  if (out.empty()) out = "\\";
  std::string tail(path);
  if (!tail.empty() && (tail.back() == '\\' || tail.back() == '/') && out != "\\") out += "\\";
  if (!buffer || out.size() + 1 > cchBuffer) return (DWORD)(out.size() + 1);
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  if (filePart) {
    char *last = nullptr;
    for (size_t i = 0; buffer[i]; ++i) {
      if (IsSJISLeadByte((unsigned char)buffer[i]) && buffer[i + 1]) {
        ++i;
        continue;
      }
      if (buffer[i] == '\\') last = buffer + i + 1;
    }
    *filePart = (last && *last) ? last : nullptr;
  }
  return (DWORD)out.size();
}

BOOL GetDiskFreeSpaceExA(const char *path, uint64_t *freeToCaller, uint64_t *total, uint64_t *totalFree) {
  std::string p = path ? ResolvePath(path) : std::string(".");
  struct statvfs vfs;
  if (p.empty() || ::statvfs(p.c_str(), &vfs) != 0) return FALSE;
  if (freeToCaller) *freeToCaller = (uint64_t)vfs.f_bavail * vfs.f_frsize;
  if (total) *total = (uint64_t)vfs.f_blocks * vfs.f_frsize;
  if (totalFree) *totalFree = (uint64_t)vfs.f_bfree * vfs.f_frsize;
  return TRUE;
}

static FsFaults s_Faults;

void SetFsFaults(const FsFaults &faults) { s_Faults = faults; }
void ResetFsFaults() { s_Faults = FsFaults(); }

// ---- whole-or-nothing writes ----

// Every temporary name starts so: hidden, with no extension any filter of the
// program (*.lvlx_*, *.rcdx_*) or any game file has.
static const char kTempPrefix[] = ".qv-tmp-";

bool IsTempFileName(const std::string &name) { return name.rfind(kTempPrefix, 0) == 0; }

static std::string TempNameIn(const fs::path &dir) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 gen{std::random_device{}() ^ ((uint64_t)::getpid() << 32)};
  std::string name = kTempPrefix;
  for (int i = 0; i < 12; ++i) name += kChars[gen() % (sizeof kChars - 1)];
  return (dir / name).string();
}

// Flushes what a path names (a file or a folder) to disk.
static bool SyncPath(const std::string &p, bool bFolder) {
  int fd = ::open(p.c_str(), (bFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

static fs::path FolderOf(const std::string &p) {
  fs::path parent = fs::path(p).parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The file a write replaces: a symbolic link is followed to the file it names, so
// that the link stays a link and that file takes the new contents (the temporary
// file is made beside it, where the rename can reach). "" for a loop of links.
static std::string FollowLinks(std::string p) {
  for (int hops = 0; !p.empty() && hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) return "";
    p = to.is_absolute() ? to.string() : (FolderOf(p) / to).string();
  }
  return "";
}

static std::string WriteTarget(const char *path) { return FollowLinks(ResolvePath(path)); }

std::string BeginFileWrite(const char *path, int *pErrno) {
  int nErr = 0;
  if (!pErrno) pErrno = &nErr;
  *pErrno = 0;
  std::string target = WriteTarget(path);
  if (target.empty()) return "";
  // Made with the ordinary file mode, so the umask decides as for any new file.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TempNameIn(FolderOf(target));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    *pErrno = errno;
    if (*pErrno != EEXIST) return "";
  }
  return "";
}

void AbandonFileWrite(const std::string &temp) {
  if (!temp.empty()) ::unlink(temp.c_str());
}

// False with errno kept in *pErrno when a step of a write fails (the first
// failure's reason wins: a later close must not hide a full disk).
static bool Step(bool ok, int *pErrno) {
  if (!ok && *pErrno == 0) *pErrno = errno;
  return ok;
}

bool CommitFileWrite(const std::string &temp, const char *path, const void *data, size_t nBytes, int *pErrno) {
  int nErr = 0;
  if (!pErrno) pErrno = &nErr;
  *pErrno = 0;
  std::string target = WriteTarget(path);
  if (temp.empty() || target.empty()) {
    AbandonFileWrite(temp);
    return false;
  }
  int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = Step(fd >= 0, pErrno);
  const char *p = (const char *)data;
  for (size_t done = 0; ok && done < nBytes;) {
    ssize_t n = ::write(fd, p + done, nBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // nothing taken and no error given: the device holds no more
    ok = Step(n > 0, pErrno);
    if (ok) done += (size_t)n;
  }
  // The file that is replaced keeps its mode.
  struct stat st;
  if (ok && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ok = Step(::fchmod(fd, st.st_mode & 07777) == 0, pErrno);
  if (ok) ok = Step(::fsync(fd) == 0, pErrno);
  if (fd >= 0) ok = Step(::close(fd) == 0, pErrno) && ok;
  if (ok && s_Faults.beforeCommit && !s_Faults.beforeCommit(temp.c_str())) {
    *pErrno = s_Faults.commitErrno;
    if (!s_Faults.keepTemp) AbandonFileWrite(temp);
    return false;
  }
  if (ok) ok = Step(::rename(temp.c_str(), target.c_str()) == 0, pErrno);
  if (!ok) {
    AbandonFileWrite(temp);
    return false;
  }
  SyncPath(FolderOf(target).string(), true);
  FlushPathCache();
  return true;
}

static bool MatchesAny(const std::string &name, const std::vector<std::string> &patterns) {
  for (const std::string &p : patterns)
    if (::fnmatch(p.c_str(), name.c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0) return true;
  return false;
}

// A write through a symbolic link makes its temporary file beside the file the
// link names, so one killed there is looked for there too. That folder may be
// another program's, where a write of its own can be under way: only temporary
// files untouched for a while go from it.
constexpr int64_t kLinkedTempAgeSeconds = 60;

static void StaleTempsBesideLinkTargets(const std::string &dir, std::vector<fs::path> &stale) {
  std::error_code ec;
  const fs::path self = fs::weakly_canonical(dir, ec);
  std::vector<fs::path> seen;
  for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
    std::error_code lc;
    if (!d->is_symlink(lc)) continue;
    const std::string target = FollowLinks(d->path().string());
    if (target.empty()) continue;
    std::error_code cc;
    const fs::path folder = fs::weakly_canonical(FolderOf(target), cc);
    if (cc || folder == self || std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    const time_t now = ::time(nullptr);
    for (fs::directory_iterator t(folder, cc), tend; !cc && t != tend; t.increment(cc)) {
      struct stat st;
      const std::string name = t->path().filename().string();
      if (!IsTempFileName(name) || ::lstat(t->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if ((int64_t)now - (int64_t)st.st_mtime >= kLinkedTempAgeSeconds) stale.push_back(t->path());
    }
  }
}

int RemoveStaleTempFiles(const char *folder, const std::vector<std::string> &oldNames) {
  std::string dir = ResolvePath(folder);
  if (dir.empty()) return 0;
  int n = 0;
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) {
    const std::string name = d->path().filename().string();
    if (IsTempFileName(name) || MatchesAny(name, oldNames)) stale.push_back(d->path());
  }
  StaleTempsBesideLinkTargets(dir, stale);
  for (const fs::path &p : stale) {
    std::error_code rc;
    if (fs::remove_all(p, rc) > 0 && !rc) ++n;
  }
  if (n) FlushPathCache();
  return n;
}

bool GetFileSizeOf(const char *path, uint64_t *pSize) {
  std::string p = ResolvePath(path);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (pSize) *pSize = (uint64_t)st.st_size;
  return true;
}

// ---- the folder copy ----

// Every entry of src copied below dst, which exists, each file and folder flushed
// to disk; false at the first that fails, with the system's reason in *pErr.
static bool CopyEntries(const fs::path &src, const fs::path &dst, int *pErr) {
  std::error_code ec;
  std::vector<fs::path> folders{dst};
  for (fs::recursive_directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), src, ec);
    if (ec) break;
    if (s_Faults.beforeCopyEntry && !s_Faults.beforeCopyEntry(rel.c_str())) {
      *pErr = s_Faults.copyEntryErrno;
      return false;
    }
    if (it->is_directory(ec)) {
      if (!ec) fs::create_directory(dst / rel, ec);
      folders.push_back(dst / rel);
    } else if (!ec) {
      fs::copy_file(it->path(), dst / rel, ec);
      if (!ec && !SyncPath((dst / rel).string(), false)) ec.assign(errno, std::generic_category());
    }
    if (ec) break;
  }
  if (ec) {
    *pErr = ec.value();
    return false;
  }
  for (const fs::path &f : folders)
    if (!SyncPath(f.string(), true)) {
      *pErr = errno;
      return false;
    }
  return true;
}

// Renames a folder to a name nothing stands at; never replaces what is there
// (rename alone would replace an empty folder).
static bool RenameNoReplace(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: check, then rename.
  return !Exists(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFolderTree(const char *from, const char *to, int *pErrno) {
  int nErr = 0;
  if (pErrno) *pErrno = 0;
  std::string src = ResolvePath(from), dst = ResolvePath(to);
  if (src.empty() || dst.empty()) return false;
  std::error_code ec;
  if (!fs::is_directory(src, ec) || Exists(dst)) return false;
  // The temporary folder is ours alone (made new under a fresh name), so removing
  // it on failure removes nothing anyone else made. It is made with the ordinary
  // folder mode, so the renamed folder has what the user's umask gives.
  std::string temp;
  for (int attempt = 0; attempt < 16 && temp.empty(); ++attempt) {
    std::string name = TempNameIn(FolderOf(dst));
    if (::mkdir(name.c_str(), 0777) == 0)
      temp = name;
    else if (errno != EEXIST)
      break;
  }
  if (temp.empty()) {
    if (pErrno) *pErrno = errno;
    return false;
  }
  bool ok = CopyEntries(src, temp, &nErr);
  if (ok && !RenameNoReplace(temp, dst)) {
    nErr = errno;
    ok = false;
  }
  if (ok) SyncPath(FolderOf(dst).string(), true);
  if (!ok) fs::remove_all(temp, ec);
  if (pErrno && !ok) *pErrno = nErr;
  FlushPathCache();
  return ok;
}

bool DeleteFolderTree(const char *path) {
  std::string p = ResolvePath(path);
  if (p.empty()) return false;
  std::error_code ec;
  fs::remove_all(p, ec);
  FlushPathCache();
  return !ec;
}
