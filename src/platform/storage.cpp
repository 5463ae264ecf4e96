/*
 * Keeps a program's files in one private data folder: reads them with their kind and size checked,
 * replaces them through a temporary file and a rename, and holds a lock so that one process at a
 * time uses the folder. A write runs in three steps: PrepareWrite copies what it needs out of the
 * shared state on the engine context, WritePrepared works on the disk from that copy alone, and
 * RecordWrite enters the outcome in the shared state. The recorded file identities decide whether
 * the next write may keep the replaced file as the previous generation.
 */
#include "platform/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "platform/engine_context_internal.h"
#include "platform/log.h"

namespace vd {
namespace fs = std::filesystem;
namespace {

std::string& Dir() { return engine_detail::Ctx().storage.dataDir; }
engine_detail::StorageState& St() { return engine_detail::Ctx().storage; }

constexpr const char* kLockFile = ".verdalis.lock";
constexpr const char* kTempMark = ".tmp-";
constexpr const char* kPreviousMark = ".previous";

// Absolute, so that no later join or change of folder can read it twice.
std::string Absolute(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

// Tried in order: XDG_DATA_HOME, HOME, then a folder under the working directory. With only
// HOME=/home/u set, the result is /home/u/.local/share/verdalis.
std::string DefaultDir() {
  // A relative value is to be ignored, as if it were unset.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
    return std::string(x) + "/verdalis";
  if (const char* h = std::getenv("HOME"); h && *h == '/')
    return std::string(h) + "/.local/share/verdalis";
  return Absolute("./verdalis-data");
}

// Appends to `out` until end of file; `limit` bounds the whole of `out`. The caller's size check
// does not replace this one, since a file may grow after it: 90 bytes at the check and 120 at the
// read fail here under a limit of 100. On failure `out` keeps the part read so far, which Read
// clears.
bool ReadAll(int fd, std::string& out, size_t limit, int& err) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) return true;
    if (out.size() + static_cast<size_t>(n) > limit) {
      err = EFBIG;
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

// One write may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno is still that of the failed write.
bool WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Device, inode, size and modification time in nanoseconds: 2 s and 5 ns give 2000000005. A rename
// or a further hard link changes none of the four, so an identity taken from a temporary file
// still matches once it bears its final name.
FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Makes every missing folder of `path` 0700 (the umask cannot widen or
// narrow it: the mode is set again after mkdir). False with errno set when
// one cannot be made.
bool MakePrivateFolders(const fs::path& path) {
  // Grows the path one part at a time: /a/b is tried as /, /a, /a/b. Folders already there keep
  // their mode, and a link to a folder passes as one because stat follows it.
  std::string built;
  for (const fs::path& part : path) {
    if (part == "/") {
      built = "/";
      continue;
    }
    if (!built.empty() && built.back() != '/') built += '/';
    built += part.string();
    struct stat st {};
    if (::stat(built.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    // EEXIST is no failure: another process may have made the folder since the stat.
    if (::mkdir(built.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return false;
    ::chmod(built.c_str(), kPrivateFolder);
  }
  return true;
}

// For /d/save.json in process 4242 this is /d/save.json.tmp-4242. Being in the target's own
// folder, it can be renamed over the target without crossing file systems.
std::string TempNameFor(const std::string& full) {
  // A name of this process's own: two copies of the game never share a
  // temporary file, and within one process writes do not overlap.
  return fmt::format("{0}{1}{2}", full, kTempMark, ::getpid());
}

// A private, new temporary file: a link planted at its name is not followed.
int OpenTemp(const std::string& tmp) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(tmp.c_str(), kFlags, kPrivateFile);
  // O_NOFOLLOW makes open fail with ELOOP on a link; the link itself is removed, not what it
  // points to, and the open is tried once more.
  if (fd < 0 && errno == ELOOP) {
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), kFlags, kPrivateFile);
  }
  // The mode given to open is narrowed by the umask and ignored for a file that already exists, so
  // it is set again.
  if (fd >= 0) ::fchmod(fd, kPrivateFile);
  return fd;
}

}  // namespace

const std::string& Storage::DataDir() {
  if (Dir().empty()) Dir() = DefaultDir();
  return Dir();
}

// An empty `dir` brings the default back at the next DataDir call. Identities and failures are
// kept by full path, so those of the old folder are dropped.
void Storage::SetDataDir(std::string dir) {
  Dir() = dir.empty() ? std::string() : Absolute(dir);
  St().failedWrites = St().succeededWrites = 0;
  St().failing.clear();
  St().trusted.clear();
}

std::string Storage::PathFor(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return DataDir() + "/" + std::string(path);
}

bool Storage::Exists(std::string_view path) {
  std::error_code ec;
  // The link itself is asked about, so a link to nothing exists here, just as Read reports it as
  // Refused and not as Missing.
  return fs::exists(fs::symlink_status(PathFor(path), ec));
}

ReadResult Storage::Read(std::string_view path, size_t limit) {
  const std::string full = PathFor(path);
  ReadResult r;
  struct stat link {};
  if (::lstat(full.c_str(), &link) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return r;  // Missing
    r.status = ReadStatus::Failed;
    r.reason = std::strerror(errno);
    return r;
  }
  // Non-blocking, so that a FIFO in a save's place cannot hold the start.
  int fd = ::open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    r.reason = std::strerror(err);
    // A link to nothing or to itself is a damaged entry, not a disk failure.
    r.status = (err == ENOENT || err == ELOOP || err == EACCES || err == ENXIO)
                   ? ReadStatus::Refused
                   : ReadStatus::Failed;
    return r;
  }
  struct stat st {};
  // Kind and size are asked of the open descriptor, not of the path, so they describe the very
  // file that is read even if the name is given to another meanwhile.
  if (::fstat(fd, &st) != 0) {
    r.status = ReadStatus::Failed;
    r.reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::Refused;
    r.reason = S_ISDIR(st.st_mode) ? "是一个文件夹" : "不是普通文件";
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    r.status = ReadStatus::Refused;
    r.reason = fmt::format("文件过大 ({0} 字节)", static_cast<uint64_t>(st.st_size));
  } else {
    int err = 0;
    r.text.reserve(static_cast<size_t>(st.st_size));
    if (ReadAll(fd, r.text, limit, err)) {
      r.status = ReadStatus::Ok;
      // Taken before the read: a file that grew during it no longer matches this identity.
      r.identity = IdentityOf(st);
    } else {
      r.status = err == EFBIG ? ReadStatus::Refused : ReadStatus::Failed;
      r.reason = err == EFBIG ? "文件过大" : std::strerror(err);
      r.text.clear();
    }
  }
  ::close(fd);
  return r;
}

// Missing, refused and failed all become nullopt; an empty file gives an empty string.
std::optional<std::string> Storage::ReadText(std::string_view path) {
  ReadResult r = Read(path);
  if (r.status != ReadStatus::Ok) return std::nullopt;
  return std::move(r.text);
}

// The new text is complete and synced under a temporary name before the rename, so `target` names
// either the whole old file or the whole new one at every moment. Uses its arguments alone and
// none of the shared state.
ReplaceOutcome Storage::ReplaceFile(const std::string& target, std::string_view text,
                                    FileIdentity previousGood, bool stopBeforeRename) {
  ReplaceOutcome out;
  auto fail = [&](int err) {
    out.reason = fmt::format("{0}: {1}", target, std::strerror(err));
    return out;
  };
  const fs::path parent = fs::path(target).parent_path();
  if (!parent.empty() && !MakePrivateFolders(parent)) return fail(errno);
  struct stat before {};
  const bool existed = ::lstat(target.c_str(), &before) == 0;
  const std::string tmp = TempNameFor(target);
  int fd = OpenTemp(tmp);
  if (fd < 0) return fail(errno);
  struct stat written {};
  // The sync must come before the rename, or a power cut could leave the new name on a file
  // without its data. fstat comes last, when size and time are final.
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &written) == 0;
  // Saved before close and unlink can overwrite errno.
  int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(err);
  }
  // The temporary file stays behind, as after a real death; the sweep in LockDataDir removes such
  // files.
  if (stopBeforeRename) {
    out.reason = fmt::format("{0}: the process died before the rename", target);
    return out;
  }
  // The file being replaced becomes the previous generation only when it is
  // the one the game last wrote or accepted: a file damaged since, or put
  // there by someone else, must not push out a good previous one.
  if (existed && S_ISREG(before.st_mode) && previousGood.valid() &&
      IdentityOf(before) == previousGood) {
    const std::string previous = PreviousPathFor(target);
    const std::string previousTmp = TempNameFor(previous);
    ::unlink(previousTmp.c_str());
    // link cannot replace an existing name but rename can, so the old previous file stays until
    // the new one takes its place, and `target` is never without a file. A failure here does not
    // stop the write.
    out.keptPrevious = ::link(target.c_str(), previousTmp.c_str()) == 0 &&
                       ::rename(previousTmp.c_str(), previous.c_str()) == 0;
    if (!out.keptPrevious) ::unlink(previousTmp.c_str());
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return fail(err);
  }
  // Make the rename itself durable.
  int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  out.ok = true;
  out.written = IdentityOf(written);
  out.replacedLink = existed && S_ISLNK(before.st_mode);
  return out;
}

ReplaceOutcome Storage::RemoveFile(const std::string& target) {
  ReplaceOutcome out;
  // The previous generation goes first: if the second unlink fails, the current file is left and
  // not an outdated one alone.
  for (const std::string& path : {PreviousPathFor(target), target}) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) continue;
    out.reason = fmt::format("{0}: {1}", path, std::strerror(errno));
    return out;
  }
  out.ok = true;
  return out;
}

std::string Storage::PreviousPathFor(std::string_view path) {
  return std::string(path) + kPreviousMark;
}

void Storage::TrustCurrent(std::string_view path, FileIdentity identity) {
  if (identity.valid()) St().trusted[PathFor(path)] = identity;
}

void Storage::Distrust(std::string_view path) { St().trusted.erase(PathFor(path)); }

uint64_t Storage::folderEpoch() { return St().folderEpoch; }

void Storage::CheckDataFolder() {
  if (St().lockFd < 0 || St().lockPid != ::getpid()) return;
  struct stat st {};
  const std::string lock = PathFor(kLockFile);
  // Nothing here writes to the lock file, so its size and time hold still and a difference means
  // another file.
  if (::stat(lock.c_str(), &st) == 0 && IdentityOf(st) == St().lockIdentity) return;
  // The folder went (or another took its place) under the running game: its
  // lock went with it, and so did every file this run had not yet rewritten.
  Log::Warning("数据文件夹 {0} 已被删除或替换，正在重新创建并重新锁定", DataDir());
  ::close(St().lockFd);
  // Must be cleared first, or LockDataDir would take the lock as still held and return at once.
  St().lockFd = -1;
  St().trusted.clear();
  ++St().folderEpoch;
  if (!MakePrivateFolders(DataDir()))
    Log::Error("无法重新创建数据文件夹 {0}: {1}", DataDir(), std::strerror(errno));
  if (!LockDataDir()) Log::Error("数据文件夹 {0} 正被另一个游戏进程使用", DataDir());
}

void Storage::TellPlayer(std::string text) { St().playerNotices.push_back(std::move(text)); }

std::vector<std::string> Storage::TakePlayerNotices() {
  return std::exchange(St().playerNotices, {});
}

Storage::PreparedWrite Storage::PrepareWrite(std::string_view path) {
  // Comes before the lookup below, because it may clear the trusted identities.
  CheckDataFolder();
  PreparedWrite write{PathFor(path), {}, St().crashBeforeRename};
  const auto trusted = St().trusted.find(write.fullPath);
  if (trusted != St().trusted.end()) write.previousGood = trusted->second;
  return write;
}

ReplaceOutcome Storage::WritePrepared(const PreparedWrite& write, std::string_view text) {
  return ReplaceFile(write.fullPath, text, write.previousGood, write.dieBeforeRename);
}

void Storage::RecordWrite(const PreparedWrite& write, const ReplaceOutcome& r) {
  const std::string& key = write.fullPath;
  // A simulated death logs nothing: a dead process writes no line.
  if (!r.ok && !write.dieBeforeRename) Log::Error("写入文件失败: {0}", r.reason);
  // Lets the next write keep this file: after writing A and then B, A is found unchanged under its
  // recorded identity and becomes the previous generation.
  if (r.ok) St().trusted[key] = r.written;
  if (r.replacedLink && St().linksReported.insert(key).second)
    Log::Warning("{0} 是一个链接，已替换为普通文件，链接指向的文件未被改动", key);
  ++(r.ok ? St().succeededWrites : St().failedWrites);
  std::vector<std::string>& failing = St().failing;
  // Each path is listed at most once. A file that fails three times and then succeeds leaves
  // failedWrites at 3 and failingFiles at 0.
  const auto it = std::find(failing.begin(), failing.end(), key);
  if (r.ok && it != failing.end()) failing.erase(it);
  if (!r.ok && it == failing.end()) failing.push_back(key);
}

void Storage::RecordRemoval(const PreparedWrite& write, const ReplaceOutcome& r) {
  if (!r.ok) {
    Log::Error("删除文件失败: {0}", r.reason);
    return;
  }
  St().trusted.erase(write.fullPath);
  std::erase(St().failing, write.fullPath);
}

bool Storage::WriteText(std::string_view path, std::string_view text) {
  const PreparedWrite write = PrepareWrite(path);
  const ReplaceOutcome r = WritePrepared(write, text);
  RecordWrite(write, r);
  return r.ok;
}

bool Storage::WriteTextQuietly(std::string_view path, std::string_view text,
                               std::string* reason) {
  // The empty identity means no previous generation is made; counters, log and trusted identities
  // stay untouched.
  ReplaceOutcome r = ReplaceFile(PathFor(path), text, {}, St().crashBeforeRename);
  if (!r.ok && reason) *reason = std::move(r.reason);
  return r.ok;
}

bool Storage::Delete(std::string_view path) {
  std::error_code ec;
  return fs::remove(PathFor(path), ec);
}

bool Storage::CreateFolder(std::string_view path) {
  const std::string full = PathFor(path);
  if (!MakePrivateFolders(full)) return false;
  // A folder of the game's made before (under another umask) is private too.
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0 && st.st_uid == ::getuid() &&
      (st.st_mode & 07777) != kPrivateFolder)
    ::chmod(full.c_str(), kPrivateFolder);
  return true;
}

bool Storage::Rename(std::string_view from, std::string_view to) {
  return ::rename(PathFor(from).c_str(), PathFor(to).c_str()) == 0;
}

std::string Storage::TempPathFor(std::string_view path) { return TempNameFor(PathFor(path)); }

bool Storage::LockDataDir() {
  // A forked child shares the parent's descriptor but does not own the lock.
  if (St().lockFd >= 0 && St().lockPid == ::getpid()) return true;
  // A forked child opens the lock file anew and is refused while the parent holds the lock.
  St().lockFd = -1;
  const std::string lock = PathFor(kLockFile);
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFile);
  if (fd < 0) return true;  // a folder we cannot even open is reported by the first write
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  ::fchmod(fd, kPrivateFile);
  struct stat st {};
  ::fstat(fd, &st);
  St().lockFd = fd;
  St().lockPid = ::getpid();
  St().lockIdentity = IdentityOf(st);
  // Holding the folder, every temporary file in it is a killed run's leftover.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(DataDir(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Entries directly in the folder have depth 0, so a/b/c is still looked at, but nothing below
    // it.
    if (it.depth() > 1) it.disable_recursion_pending();
    const std::string name = it->path().filename().string();
    std::error_code e2;
    // The mark counts anywhere in a name, so no file meant to last may contain it.
    if (name.find(kTempMark) != std::string::npos && it->is_regular_file(e2))
      fs::remove(it->path(), e2);
  }
  return true;
}

void Storage::UnlockDataDir() {
  if (St().lockFd < 0) return;
  ::flock(St().lockFd, LOCK_UN);
  ::close(St().lockFd);
  St().lockFd = -1;
}

uint64_t Storage::failedWrites() { return St().failedWrites; }
uint64_t Storage::succeededWrites() { return St().succeededWrites; }
size_t Storage::failingFiles() { return St().failing.size(); }

void Storage::SimulateCrashBeforeRename(bool on) { St().crashBeforeRename = on; }

std::string Storage::PackagedPath(std::string_view relative) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Beside the running binary, or in the working directory when the link cannot be read.
  std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  return (dir / relative).string();
}

}  // namespace vd
