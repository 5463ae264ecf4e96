/*
 * Turns console text into changes to the account's diamonds and DNA. Execute strips a line down to
 * a name and an argument, looks the name up in two tables, and passes an amount through
 * ParseAmount before running the command. The two commands that change a count work alike: fetch
 * the SaveManager, change its gameData, save that to the current slot, then log the new count.
 */
#include "devtools/debug_commands.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>

#include "platform/log.h"
#include "worlds/save_manager.h"

namespace vd {

ParsedAmount ParseAmount(std::string_view text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {std::nullopt, "没有输入数量"};
  const std::string_view t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
  const bool negative = t.front() == '-';
  const std::string_view digits = t.front() == '-' || t.front() == '+' ? t.substr(1) : t;
  // A lone sign leaves no digits and a second sign is not a digit, so "-" and "+-5" are both
  // refused here and from_chars sees digits only.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return {std::nullopt, fmt::format("“{0}”不是整数", t)};
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // The negative side reaches one further: -2147483648 passes, while 2147483648 is refused.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  // A number too large even for 64 bits is reported through ec and leaves magnitude at 0, so the
  // limit test alone would accept it as 0.
  if (ec != std::errc() || magnitude > limit)
    return {std::nullopt, fmt::format("“{0}”超出整数范围", t)};
  (void)end;
  // Negated in 64 bits, because 2147483648 does not fit an int32_t before the sign is applied.
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return {static_cast<int32_t>(v), {}};
}

namespace {

SaveManager* Account() {
  SaveManager* save = SaveManager::Instance();
  if (!save) Log::Error("SaveManager未初始化！");
  return save;
}

}  // namespace

void DebugCommands::AddDiamonds(int amount) {
  SaveManager* save = Account();
  if (!save) return;
  save->gameData.AddDiamonds(amount);
  save->SaveGame(save->gameData, SaveManager::kCurrentSlot);
  Log::Info("<color=cyan>添加了 {0} 个钻石！当前钻石: {1}</color>", amount,
            save->gameData.diamondCount);
}

void DebugCommands::AddDNA(int amount) {
  SaveManager* save = Account();
  if (!save) return;
  save->gameData.AddDna(amount);
  save->SaveGame(save->gameData, SaveManager::kCurrentSlot);
  Log::Info("<color=green>添加了 {0} 个DNA！当前DNA: {1}</color>", amount, save->gameData.dnaCount);
}

// Saves twice, once for each count; without a SaveManager the error is logged twice as well.
void DebugCommands::AddBoth(int amount) {
  AddDiamonds(amount);
  AddDNA(amount);
}

void DebugCommands::Add100() { AddBoth(100); }
void DebugCommands::Add1000() { AddBoth(1000); }
void DebugCommands::Add10000() { AddBoth(10000); }

void DebugCommands::ShowStats() {
  SaveManager* save = Account();
  if (!save) return;
  Log::Info("<color=yellow>========== 当前资源 ==========</color>");
  Log::Info("<color=cyan>钻石: {0}</color>", save->gameData.diamondCount);
  Log::Info("<color=green>DNA: {0}</color>", save->gameData.dnaCount);
  Log::Info("<color=yellow>==============================</color>");
}

void DebugCommands::LogUsage() {
  Log::Info("调试命令已加载！使用方法：");
  Log::Info("- DebugCommands.AddDiamonds(数量)");
  Log::Info("- DebugCommands.AddDNA(数量)");
  Log::Info("- DebugCommands.AddBoth(数量)");
  Log::Info("- DebugCommands.ShowStats()");
}

bool DebugCommands::Execute(std::string_view line, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  constexpr std::string_view kPrefix = "DebugCommands.";
  std::string_view call = line;
  while (!call.empty() && (call.front() == ' ' || call.front() == '\t')) call.remove_prefix(1);
  while (!call.empty() && (call.back() == ' ' || call.back() == ';' || call.back() == '\r'))
    call.remove_suffix(1);
  if (call.starts_with(kPrefix)) call.remove_prefix(kPrefix.size());
  const size_t open = call.find('(');
  // An empty call has no '(' and returns on the first test, so back() is not reached on an empty
  // view.
  if (open == std::string_view::npos || call.back() != ')')
    return fail(fmt::format("“{0}”不是命令调用", line));
  const std::string_view name = call.substr(0, open);
  // The last character is known to be ')', so the length cannot go below zero: "AddDNA(50)" has 10
  // characters with '(' at 6, which leaves 10 - 6 - 2 = 2 for "50".
  const std::string_view argument = call.substr(open + 1, call.size() - open - 2);

  struct WithAmount {
    std::string_view name;
    void (*run)(int);
  };
  static constexpr WithAmount kWithAmount[] = {
      {"AddDiamonds", &DebugCommands::AddDiamonds},
      {"AddDNA", &DebugCommands::AddDNA},
      {"AddBoth", &DebugCommands::AddBoth},
  };
  struct Plain {
    std::string_view name;
    void (*run)();
  };
  static constexpr Plain kPlain[] = {
      {"Add100", &DebugCommands::Add100},
      {"Add1000", &DebugCommands::Add1000},
      {"Add10000", &DebugCommands::Add10000},
      {"ShowStats", &DebugCommands::ShowStats},
  };
  for (const WithAmount& c : kWithAmount) {
    if (name != c.name) continue;
    ParsedAmount amount = ParseAmount(argument);
    if (!amount.value) return fail(amount.why);
    c.run(*amount.value);
    // True means that the command was run; without a SaveManager it has only logged the error.
    return true;
  }
  for (const Plain& c : kPlain) {
    if (name != c.name) continue;
    // Spaces between the brackets are let through, so "ShowStats( )" runs.
    if (argument.find_first_not_of(" ") != std::string_view::npos)
      return fail(fmt::format("{0} 不带参数", name));
    c.run();
    return true;
  }
  return fail(fmt::format("没有命令 {0}", name));
}

}  // namespace vd
