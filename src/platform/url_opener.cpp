/*
 * Checks that an address is http or https, then starts the desktop's opener as a child process and
 * reaps it on a detached thread. A replacement opener is held by a plain global pointer that this
 * code neither owns nor locks.
 */
#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace vd {
namespace {

DesktopUrlOpener g_desktop;
UrlOpener* g_installed = nullptr;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

UrlOpener& UrlOpener::Current() {
  return g_installed ? *g_installed : g_desktop;
}

void UrlOpener::Install(UrlOpener* opener) {
  g_installed = opener;
}

bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (StartsWith(url, "https://"))
    rest = url.substr(8);
  else if (StartsWith(url, "http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;
  // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as signed chars they would be negative and
  // refused.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool DesktopUrlOpener::OpenURL(std::string_view url, std::string* error) {
  if (!IsWebAddress(url)) {
    if (error) *error = "不是网页地址";
    return false;
  }
  // argv needs writable, null-terminated strings, which a string_view does not promise.
  std::string address(url);
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    if (error) *error = std::string("无法启动 xdg-open: ") + std::strerror(rc);
    return false;
  }
  // xdg-open hands the address to the browser and ends; its exit is
  // collected off the main thread so it leaves no zombie and never stalls a
  // frame.
  std::thread([pid] {
    int status = 0;
    // Waiting resumes when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace vd
