// The device identifier: its form, that it stays the same from launch to
// launch, and that nothing read from the system leaves the game as read.
#include "startup/device_id_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/device_bridge.h"
#include "startup/privacy_policy_manager.h"
#include "startup_fixture.h"

namespace vd {
namespace {

// A device whose every answer is a text that must never be seen again.
class MarkedDevice : public DeviceBridge {
 public:
  // Counts every call, even for an unknown setting or a read made to fail, because the increment
  // comes before both checks. The tests set it back to 0 to see whether one launch asked at all.
  int secureReads = 0;
  std::string ReadSecureSetting(std::string_view name, std::string* error) override {
    ++secureReads;
    if (name != "android_id") {
      if (error) *error = "unknown setting";
      return {};
    }
    if (failSecure) {
      if (error) *error = "content resolver unavailable";
      return {};
    }
    // The hash test repeats this text to work out the expected identifier, so the two must change
    // together.
    return "RAW-ANDROID-ID-9774d56d682e549c";
  }
  std::string DeviceUniqueIdentifier() override { return "RAW-UNIQUE-4c4c4544"; }
  std::string DeviceModel() override { return "RAW-MODEL-Pixel"; }
  std::string DeviceName() override { return "RAW-NAME-alice-phone"; }
  bool failSecure = false;
};

// Nineteen characters: "VD_" and 16 lower-case hexadecimal digits, the text of eight bytes.
// "VD_0123456789ABCDEF" has the right length and prefix and fails at index 13, the 'A'.
bool IsDeviceIdForm(const std::string& id) {
  if (id.size() != 19 || id.compare(0, 3, "VD_") != 0) return false;
  for (size_t i = 3; i < id.size(); ++i) {
    const char c = id[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Every file under the data folder, as text.
std::string AllFiles(const std::string& dir) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

// Every test starts with the marked device installed. The bridge is handed the address of a
// member, so TearDown must take it out again before the fixture is destroyed.
class DeviceId : public test::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    DeviceBridge::Install(&device);
  }
  void TearDown() override {
    DeviceBridge::Install(nullptr);
    StartupTest::TearDown();
  }
  // Sets consent but never removes it: with `consent` false an earlier one would stay, so the
  // caller clears the settings first. The record is built from the defaults, with one flag
  // changed.
  void AllowSystemId(bool consent, bool allowed) {
    PrivacyConfig c;
    c.allowAndroidIdCollection = allowed;
    PrivacyConfig::Replace(c);
    if (consent) Settings::SetInt(PrivacyPolicyManager::kAgreedKey, 1);
  }
  // Looks on disk and in the log, the two places where a raw answer could end up. It sees only
  // lines captured by `log`, so the capture must exist before the identifier is asked for.
  void ExpectNothingRawIn(const LogCapture& log) {
    // Every answer of the marked device starts with this.
    const std::string raw = "RAW-";
    EXPECT_EQ(AllFiles(dir_.path()).find(raw), std::string::npos);
    for (const auto& line : log.lines())
      EXPECT_EQ(line.text.find(raw), std::string::npos) << line.text;
  }
  MarkedDevice device;
};

TEST_F(DeviceId, IsHashedStoredAndTheSameOnTheNextLaunch) {
  struct Case {
    const char* name;
    bool consent, allowed, failSecure;
    int secureReads;  // whether the system id was asked for
  };
  const Case cases[] = {
      {"no consent", false, true, false, 0},
      {"consent, the default record", true, false, false, 0},
      {"consent and allowed", true, true, false, 1},
      {"consent and allowed, the read fails", true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored settings and cached identifier both go before each row; otherwise the second row
    // would find the first row's identifier and never ask the device.
    Settings::DeleteAll();
    Settings::Save();
    DeviceIDManager::ClearCache();
    device.secureReads = 0;
    device.failSecure = c.failSecure;
    AllowSystemId(c.consent, c.allowed);
    LogCapture log;
    const std::string id = DeviceIDManager::GetDeviceID();
    EXPECT_TRUE(IsDeviceIdForm(id)) << id;
    EXPECT_EQ(device.secureReads, c.secureReads);
    // Only a successful read gives an identifier known beforehand. The other rows can check its
    // form alone.
    if (c.secureReads && !c.failSecure) {
      EXPECT_EQ(id, DeviceIDManager::HashedId("RAW-ANDROID-ID-9774d56d682e549c"));
    }
    if (c.failSecure) {
      EXPECT_TRUE(log.Contains(LogLevel::Warning, "获取Android ID失败: content resolver unavailable"));
    }
    EXPECT_TRUE(log.Contains("生成新的设备ID: " + id));
    EXPECT_EQ(DeviceIDManager::GetDeviceID(), id) << "cached";

    // The next launch reads the stored one and asks the system nothing.
    Settings::Reload();
    // With the settings reloaded and the cache empty, only the disk can still supply the same
    // identifier. The test never saves it, so GetDeviceID must have done so itself.
    DeviceIDManager::ClearCache();
    device.secureReads = 0;
    EXPECT_EQ(DeviceIDManager::GetDeviceID(), id);
    EXPECT_EQ(device.secureReads, 0);
    EXPECT_TRUE(log.Contains("使用已存在的设备ID: " + id));
    ExpectNothingRawIn(log);
  }
}

// The real machine's values can't be known in advance, so the test reads them from the bridge
// first and then searches the files and the log for them.
TEST_F(DeviceId, TheDesktopMachineIdIsNeverSeenAsRead) {
  DeviceBridge::Install(nullptr);
  DesktopDeviceBridge desktop;
  const std::string machineId = desktop.DeviceUniqueIdentifier();
  const std::string host = desktop.DeviceName();
  LogCapture log;
  const std::string id = DeviceIDManager::GetDeviceID();
  EXPECT_TRUE(IsDeviceIdForm(id)) << id;
  const std::string files = AllFiles(dir_.path());
  // Finding the identifier also proves that the search looks in the right place; in an empty
  // folder the checks below would pass without showing anything.
  EXPECT_NE(files.find(id), std::string::npos) << "the identifier is stored";
  for (const std::string& raw : {machineId, host}) {
    // An empty value would be found at position 0 of every text and fail the checks for no reason.
    if (raw.size() < 4) continue;  // too short to tell apart from anything else
    EXPECT_EQ(files.find(raw), std::string::npos);
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(raw), std::string::npos);
  }
  std::string error;
  EXPECT_TRUE(desktop.ReadSecureSetting("android_id", &error).empty());
  EXPECT_FALSE(error.empty());
}

// One known digest fixes the algorithm, the byte order, the cut and the letter case together.
// Eight bytes make 16 digits, which with the prefix give the 19 characters of IsDeviceIdForm.
TEST_F(DeviceId, HashIsTheFirstEightBytesOfSha256InLowerCaseHex) {
  // SHA-256("abc") = ba7816bf 8f01cfea 414140de ...
  EXPECT_EQ(DeviceIDManager::HashedId("abc"), "VD_ba7816bf8f01cfea");
  EXPECT_NE(DeviceIDManager::HashedId("a_b_c_1"), DeviceIDManager::HashedId("a_b_c_2"));
}

TEST_F(DeviceId, TheOneResetForgetsWhatWasInMemory) {
  PrivacyConfig odd;
  odd.privacyPolicyUrl = "https://odd.example/";
  PrivacyConfig::Replace(odd);
  const std::string id = DeviceIDManager::GetDeviceID();
  StartFresh();
  // Installed again after StartFresh, so the marked device is in place whatever the reset dropped.
  DeviceBridge::Install(&device);
  LogCapture log;
  EXPECT_EQ(DeviceIDManager::GetDeviceID(), id);
  // The identifier is equal whether it comes from memory or from the store, so only this log line
  // tells the two apart.
  EXPECT_TRUE(log.Contains("使用已存在的设备ID: " + id)) << "read from the store, not memory";
  EXPECT_NE(PrivacyConfig::Get().privacyPolicyUrl, odd.privacyPolicyUrl);
}

TEST_F(DeviceId, AStoredIdentifierIsKeptAsItIs) {
  Settings::SetString(DeviceIDManager::kStoredKey, "VD_0123456789abcdef");
  EXPECT_EQ(DeviceIDManager::GetDeviceID(), "VD_0123456789abcdef");
}

// A damaged or edited record: whatever it holds is neither used nor logged,
// and a new identifier takes its place on disk.
TEST_F(DeviceId, AStoredValueOfAnotherFormIsReplacedWithoutBeingRepeated) {
  // The upper-case, other-prefix and 'g' rows have the right 19 characters, so only their content
  // can rule them out; the two length rows have 18 and 20.
  const std::string cases[] = {
      "RAW-ANDROID-ID-9774d56d682e549c",   // a system value as read
      "VD_0123456789ABCDEF",               // upper case
      "VD_0123456789abcde",                // a digit short
      "VD_0123456789abcdef0",              // a digit over
      "XX_0123456789abcdef",               // another prefix
      "VD_0123456789abcdeg",               // not hexadecimal
      "RAW-" + std::string(10000, 'x'),    // long
  };
  for (const std::string& stored : cases) {
    SCOPED_TRACE(stored.substr(0, 40));
    StartFresh();
    DeviceBridge::Install(&device);
    DeviceIDManager::ClearCache();
    // Saved and reloaded so that the bad value comes from disk, as a later launch would find it.
    Settings::SetString(DeviceIDManager::kStoredKey, stored);
    Settings::Save();
    Settings::Reload();
    LogCapture log;
    const std::string id = DeviceIDManager::GetDeviceID();
    EXPECT_TRUE(IsDeviceIdForm(id)) << id;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "已保存的设备ID格式无效"));
    for (const auto& line : log.lines())
      EXPECT_EQ(line.text.find(stored), std::string::npos) << line.text;
    Settings::Reload();
    EXPECT_EQ(Settings::GetString(DeviceIDManager::kStoredKey), id);
    // rfind at position 0 is a prefix test. It holds for the first and the last row, the ones that
    // carry the marker ExpectNothingRawIn looks for.
    if (stored.rfind("RAW-", 0) == 0) ExpectNothingRawIn(log);
  }
}

// Replacing the stored id rewrites the settings file: the file as it was is
// kept beside it first, byte for byte but for the rejected id, and the log
// says where.
TEST_F(DeviceId, AReplacedIdentifierKeepsTheSettingsFileAsItWasBesideIt) {
  const std::string original =
      "{\n    \"PrivacyPolicyAgreed\": 1,\n    \"Verdalis_DeviceID\": \"edited by hand\"\n}";
  ASSERT_TRUE(Storage::WriteText("settings.json", original));
  Settings::Reload();
  LogCapture log;
  const std::string id = DeviceIDManager::GetDeviceID();
  EXPECT_TRUE(IsDeviceIdForm(id)) << id;
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(Storage::DataDir()))
    if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
      kept.push_back(Storage::ReadText(e.path().string()).value());
  std::string expected = original;
  expected.replace(expected.find("\"edited by hand\""), 16, "\"\"");
  EXPECT_EQ(kept, std::vector<std::string>{expected});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "原文件已保留为"));
  Settings::Reload();
  EXPECT_EQ(Settings::GetString(DeviceIDManager::kStoredKey), id);
  EXPECT_EQ(Settings::GetInt("PrivacyPolicyAgreed"), 1);
}

}  // namespace
}  // namespace vd
