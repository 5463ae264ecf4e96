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

// Absolute, so that no later join or change of folder can read it twice.
std::string Absolute(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  return ec ? dir : p.lexically_normal().string();
}

std::string DefaultDir() {
  // A relative value is to be ignored, as if it were unset.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
    return std::string(x) + "/verdalis";
  if (const char* h = std::getenv("HOME"); h && *h == '/')
    return std::string(h) + "/.local/share/verdalis";
  return Absolute("./verdalis-data");
}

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

// The file a write to `target` replaces: the end of its chain of links, or
// the target itself when it is no link (or a broken one, which then becomes
// a file of its own).
std::string WriteTarget(const std::string& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  fs::path real = fs::canonical(target, ec);
  return ec ? target : real.string();
}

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

}  // namespace

const std::string& Storage::DataDir() {
  if (Dir().empty()) Dir() = DefaultDir();
  return Dir();
}

void Storage::SetDataDir(std::string dir) {
  Dir() = dir.empty() ? std::string() : Absolute(dir);
  St().failedWrites = St().succeededWrites = 0;
  St().failing.clear();
}

std::string Storage::PathFor(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return DataDir() + "/" + std::string(path);
}

bool Storage::Exists(std::string_view path) {
  std::error_code ec;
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
    } else {
      r.status = err == EFBIG ? ReadStatus::Refused : ReadStatus::Failed;
      r.reason = err == EFBIG ? "文件过大" : std::strerror(err);
      r.text.clear();
    }
  }
  ::close(fd);
  return r;
}

std::optional<std::string> Storage::ReadText(std::string_view path) {
  ReadResult r = Read(path);
  if (r.status != ReadStatus::Ok) return std::nullopt;
  return std::move(r.text);
}

namespace {

// The atomic write; false with the reason (path and cause) on failure.
// `fullPath` is absolute, so nothing of the game's state is read here: the
// background writer calls this from its own thread.
bool WriteAtomically(const std::string& fullPath, std::string_view text, bool dieBeforeRename,
                     std::string& reason) {
  std::string target = WriteTarget(fullPath);
  std::error_code ec;
  fs::path parent = fs::path(target).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::string tmp = Storage::TempPathFor(target);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = fmt::format("{0}: {1}", target, std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) {
    reason = fmt::format("{0}: {1}", target, std::strerror(err));
    ::unlink(tmp.c_str());
    return false;
  }
  if (dieBeforeRename) {
    reason = fmt::format("{0}: the process died before the rename", target);
    return false;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    reason = fmt::format("{0}: {1}", target, std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

Storage::PreparedWrite Storage::PrepareWrite(std::string_view path) {
  return {PathFor(path), St().crashBeforeRename};
}

bool Storage::WritePrepared(const PreparedWrite& write, std::string_view text,
                            std::string* reason) {
  std::string why;
  const bool ok = WriteAtomically(write.fullPath, text, write.dieBeforeRename, why);
  if (!ok && reason) *reason = std::move(why);
  return ok;
}

void Storage::RecordWrite(const PreparedWrite& write, bool ok, const std::string& reason) {
  // A simulated death logs nothing: a dead process writes no line.
  if (!ok && !write.dieBeforeRename) Log::Error("写入文件失败: {0}", reason);
  ++(ok ? St().succeededWrites : St().failedWrites);
  std::vector<std::string>& failing = St().failing;
  const auto it = std::find(failing.begin(), failing.end(), write.fullPath);
  if (ok && it != failing.end()) failing.erase(it);
  if (!ok && it == failing.end()) failing.push_back(write.fullPath);
}

bool Storage::WriteText(std::string_view path, std::string_view text) {
  const PreparedWrite write = PrepareWrite(path);
  std::string reason;
  const bool ok = WritePrepared(write, text, &reason);
  RecordWrite(write, ok, reason);
  return ok;
}

bool Storage::WriteTextQuietly(std::string_view path, std::string_view text,
                               std::string* reason) {
  return WritePrepared(PrepareWrite(path), text, reason);
}

bool Storage::Delete(std::string_view path) {
  std::error_code ec;
  return fs::remove(PathFor(path), ec);
}

bool Storage::CreateFolder(std::string_view path) {
  std::error_code ec;
  fs::create_directories(PathFor(path), ec);
  return !ec && fs::is_directory(PathFor(path), ec);
}

bool Storage::Rename(std::string_view from, std::string_view to) {
  return ::rename(PathFor(from).c_str(), PathFor(to).c_str()) == 0;
}

std::string Storage::TempPathFor(std::string_view path) {
  // A name of this process's own: two copies of the game never share a
  // temporary file, and within one process writes do not overlap.
  return fmt::format("{0}{1}{2}", PathFor(path), kTempMark, ::getpid());
}

bool Storage::LockDataDir() {
  // A forked child shares the parent's descriptor but does not own the lock.
  if (St().lockFd >= 0 && St().lockPid == ::getpid()) return true;
  St().lockFd = -1;
  const std::string lock = PathFor(kLockFile);
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;  // a folder we cannot even open is reported by the first write
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  St().lockFd = fd;
  St().lockPid = ::getpid();
  // Holding the folder, every temporary file in it is a killed run's leftover.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(DataDir(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it.depth() > 1) it.disable_recursion_pending();
    const std::string name = it->path().filename().string();
    std::error_code e2;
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
  std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  return (dir / relative).string();
}

}  // namespace vd
