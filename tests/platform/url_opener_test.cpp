// The desktop URL opener: web addresses only, and the address reaches
// xdg-open as one argument that no shell has read.
#include "platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace vd {
namespace {

// Checks which strings count as web addresses, that the opener refuses another kind with an error
// text, and how it hands an address to the desktop program. For the last, a small script takes the
// place of xdg-open and records its arguments in a file, which the test then polls for.
TEST(UrlOpener, OnlyWebAddressesCount) {
  struct Case {
    const char* url;
    bool web;
  };
  // An address needs a lower-case http or https scheme, a host that is not empty, and no space or
  // line break. Shell characters are allowed.
  const Case cases[] = {
      {"https://verdalis.example/privacy", true},
      {"http://verdalis.example", true},
      {"https://host.example/a?b=c&d=$(id);`x`", true},  // odd, but one argument
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-h", false},
      {"https://", false},
      {"https:///path", false},
      {"https://host.example/a b", false},
      {"https://host.example/\nsecond", false},
      {"HTTPS://upper.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

TEST(UrlOpener, RefusesWhatIsNotAWebAddress) {
  DesktopUrlOpener opener;
  std::string error;
  EXPECT_FALSE(opener.OpenURL("file:///etc/passwd", &error));
  EXPECT_FALSE(error.empty());
}

// A stand-in "xdg-open" first on PATH writes its arguments to a file.
TEST(UrlOpener, DesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  test::TempDir dir;
  const std::string out = dir.path() + "/args.txt";
  const std::string fake = dir.path() + "/xdg-open";
  {
    std::ofstream script(fake);
    // The script writes to a temporary name and then renames it, so the polling loop can't read a
    // half-written file.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << ".tmp'\nmv '" << out
           << ".tmp' '" << out << "'\n";
  }
  chmod(fake.c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer from getenv.
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

  // A shell would expand this and create the file "pwned"; ${IFS} stands in for the space an
  // address may not contain.
  const std::string url = "https://host.example/p?q=$(touch${IFS}" + dir.path() + "/pwned)&r=`id`;x";
  DesktopUrlOpener opener;
  std::string error;
  const bool opened = opener.OpenURL(url, &error);
  // Restored before the assertion, which leaves the test on failure.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(opened) << error;

  std::string text;
  // Waits up to 500 * 10 ms, five seconds.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The first line is the argument count.
  EXPECT_EQ(text, "1\n" + url + "\n");
  EXPECT_FALSE(std::ifstream(dir.path() + "/pwned").good());
}

}  // namespace
}  // namespace vd
