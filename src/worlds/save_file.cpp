// Keeps damaged save files aside instead of overwriting them.
#include "worlds/save_file.h"

#include "platform/background_writer.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "worlds/save_data.h"

namespace vd {

std::string SaveFile::CorruptName(std::string_view path) {
  LocalDateTime t = LocalDateTime::Now();
  std::string base = fmt::format("{0}.corrupt-{1:04}-{2:02}-{3:02}_{4:02}-{5:02}-{6:02}", path,
                                 t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string name = base;
  for (int n = 2; Storage::Exists(name); ++n) name = fmt::format("{0}-{1}", base, n);
  return name;
}

SaveFileRead SaveFile::Read(std::string_view path) {
  SaveFileRead result;
  ReadResult file = Storage::Read(path);
  // A failing disk is not a damaged file: try again, and if it still fails
  // leave the file where it is and write nothing over it.
  for (int retry = 0; file.status == ReadStatus::Failed && retry < kReadRetries; ++retry)
    file = Storage::Read(path);
  if (file.status == ReadStatus::Missing) return result;
  if (file.status == ReadStatus::Failed) {
    result.status = SaveFileStatus::Stuck;
    Log::Error("读取存档文件 {0} 失败（{1}），文件保留原处，本次运行不会覆盖它",
               Storage::PathFor(path), file.reason);
    return result;
  }
  std::string problem;
  if (file.status == ReadStatus::Refused) {
    problem = "无法读取: " + file.reason;
  } else if (file.text.empty()) {
    problem = "文件为空";
  } else {
    JsonParse parsed = ParseJsonReport(file.text);
    if (parsed.tooDeep) {
      problem = "嵌套过深";
    } else if (!parsed.value) {
      problem = "不是有效的JSON";
    } else if (!parsed.value->is_object()) {
      problem = "根不是对象";
    } else {
      result.status = SaveFileStatus::Loaded;
      result.root = std::move(*parsed.value);
      result.duplicateKeys = std::move(parsed.duplicates);
      result.text = std::move(file.text);
      return result;
    }
  }
  std::string keptAs = CorruptName(path);
  if (Storage::Rename(path, keptAs)) {
    result.status = SaveFileStatus::KeptAside;
    result.keptAs = Storage::PathFor(keptAs);
    Log::Error("存档文件 {0} 损坏（{1}），已保留为 {2}，改用默认数据", Storage::PathFor(path),
               problem, result.keptAs);
  } else {
    result.status = SaveFileStatus::Stuck;
    Log::Error("存档文件 {0} 损坏（{1}）且无法另存，本次运行不会覆盖它", Storage::PathFor(path),
               problem);
  }
  return result;
}

void RepairedFile::Check(std::string_view path, const SaveFileRead& read,
                         std::vector<std::string> repairs) {
  path_ = std::string(path);
  waiting_.reset();
  keptAs_.clear();
  for (const std::string& key : read.duplicateKeys)
    repairs.push_back(key + ": 重复的键，已忽略后出现的值");
  if (repairs.empty()) return;
  waiting_ = read.text;
  MakeCopy();
  std::string where = keptAs_.empty() ? "原文件将在下次写入前另存" : "原文件已保留为 " + keptAs_;
  Log::Warning("存档文件 {0} 有 {1} 处内容被丢弃或修正，{2}:", Storage::PathFor(path_),
               repairs.size(), where);
  for (size_t i = 0; i < repairs.size() && i < kListedRepairs; ++i)
    Log::Warning("  {0}", repairs[i]);
  if (repairs.size() > kListedRepairs)
    Log::Warning("  另有 {0} 处未列出", repairs.size() - kListedRepairs);
}

bool RepairedFile::ReadyToOverwrite() {
  if (!waiting_) return true;
  if (MakeCopy()) {
    Log::Info("存档文件 {0} 的原文件已保留为 {1}", Storage::PathFor(path_), keptAs_);
    return true;
  }
  Log::Error("存档文件 {0} 的原文件无法另存，暂不覆盖它", Storage::PathFor(path_));
  return false;
}

bool RepairedFile::MakeCopy() {
  std::string name = SaveFile::CorruptName(path_);
  if (!Storage::WriteText(name, *waiting_)) return false;
  keptAs_ = Storage::PathFor(name);
  waiting_.reset();
  return true;
}

bool SaveFile::Write(std::string_view path, const Json& root) {
  return Storage::WriteText(path, DumpJson(root));
}

bool SaveFile::WriteInBackground(std::string_view path, std::function<Json()> makeRoot,
                                 std::function<void(bool ok)> done) {
  auto outcome = std::make_shared<int>(-1);
  BackgroundWriter::HandOver(
      path, [make = std::move(makeRoot)] { return DumpJson(make()); },
      [outcome, done = std::move(done)](bool ok) {
        *outcome = ok ? 1 : 0;
        if (done) done(ok);
      });
  return *outcome != 0;
}

}  // namespace vd
