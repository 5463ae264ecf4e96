#include "platform/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace vd {
namespace fs = std::filesystem;
namespace {

std::string& Dir() {
  static std::string d;
  return d;
}
bool g_crashBeforeRename = false;

std::string DefaultDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/verdalis";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/verdalis";
  return "./verdalis-data";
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

void Storage::SetDataDir(std::string dir) { Dir() = std::move(dir); }

std::string Storage::PathFor(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return DataDir() + "/" + std::string(path);
}

bool Storage::Exists(std::string_view path) {
  std::error_code ec;
  return fs::exists(PathFor(path), ec);
}

std::optional<std::string> Storage::ReadText(std::string_view path) {
  std::ifstream in(PathFor(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool Storage::WriteText(std::string_view path, std::string_view text) {
  std::string target = PathFor(path);
  std::error_code ec;
  fs::path parent = fs::path(target).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::string tmp = target + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("写入文件失败: {0}: {1}", target, std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) {
    Log::Error("写入文件失败: {0}: {1}", target, std::strerror(err));
    ::unlink(tmp.c_str());
    return false;
  }
  if (g_crashBeforeRename) return false;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    Log::Error("写入文件失败: {0}: {1}", target, std::strerror(errno));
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

void Storage::SimulateCrashBeforeRename(bool on) { g_crashBeforeRename = on; }

std::string Storage::PackagedPath(std::string_view relative) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
  return (dir / relative).string();
}

}  // namespace vd
