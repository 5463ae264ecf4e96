// DebugCommands: developer console commands that add diamonds and DNA to the
// account (GameData of the SaveManager) and save it to slot 1. No screen of
// the game calls them; a developer types them (the playtest runner's
// "console" line takes the same text).
//
// Amounts typed by hand go through ParseAmount: a whole decimal number that
// fits a 32-bit integer, with an optional sign; anything else ("abc",
// "1e99", "99999999999", "") is refused with the reason. A negative amount
// is applied; no count ever goes below zero or past the account's cap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vd {

struct ParsedAmount {
  std::optional<int32_t> value;
  std::string why;  // why not, when there is no value
};
ParsedAmount ParseAmount(std::string_view text);

class DebugCommands {
 public:
  // Each logs "SaveManager未初始化！" as an error and changes nothing when
  // there is no SaveManager.
  static void AddDiamonds(int amount);
  static void AddDNA(int amount);
  static void AddBoth(int amount);
  static void Add100();
  static void Add1000();
  static void Add10000();
  static void ShowStats();

  // The usage lines logged once the first scene has loaded.
  static void LogUsage();

  // Runs one console line: "DebugCommands.AddDNA(50)", "AddDNA(50)",
  // "ShowStats()". False with the reason when the line names no command or
  // its amount does not parse.
  static bool Execute(std::string_view line, std::string* why = nullptr);
};

}  // namespace vd
