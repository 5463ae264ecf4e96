// Keeps damaged save files aside instead of overwriting them.
#include "worlds/save_file.h"

#include <stdexcept>

#include <fmt/format.h>

#include "platform/background_writer.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vd {

// Writes JSON records at once or through the background worker, and holds on to the original text
// of a file whose load needed repairs. Check runs after a load and keeps that text until MakeCopy
// has stored it; ReadyToOverwrite retries a copy still waiting. Neither write function asks
// ReadyToOverwrite itself, so the caller must do so first.
std::string SaveFile::CorruptName(std::string_view path) { return JsonFile::KeptName(path); }

SaveFileRead SaveFile::Read(std::string_view path) { return JsonFile::Read(path); }

void RepairedFile::Check(std::string_view path, const SaveFileRead& read,
                         std::vector<std::string> repairs) {
  path_ = std::string(path);
  // The object can be checked again after a later load, so text left from an earlier one must not
  // be copied under the new path.
  waiting_.reset();
  keptAs_.clear();
  for (const std::string& key : read.duplicateKeys)
    repairs.push_back(key + ": 重复的键，已忽略后出现的值");
  if (repairs.empty()) return;
  // A damaged newest file (salvaged from, or passed over for the previous
  // generation) is kept aside already, byte for byte.
  if (!read.keptAs.empty()) {
    keptAs_ = read.keptAs;
  } else {
    // Set before the attempt because MakeCopy reads it and clears it only on success; after a
    // failure it stays for ReadyToOverwrite.
    waiting_ = read.text;
    MakeCopy();
  }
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
                                 std::function<void(bool ok)> done, size_t maxBytes) {
  // Shared with the completion callback, which may run after this function has returned: -1 is
  // undecided, 0 failed, 1 written. A write still queued therefore returns true.
  auto outcome = std::make_shared<int>(-1);
  BackgroundWriter::HandOver(
      path,
      [make = std::move(makeRoot), maxBytes] {
        std::string text = DumpJson(make());
        if (text.size() > maxBytes)
          throw std::length_error(fmt::format("{0} 字节，超过可读回的上限 {1} 字节，未写入",
                                              text.size(), maxBytes));
        return text;
      },
      [outcome, done = std::move(done)](bool ok) {
        *outcome = ok ? 1 : 0;
        if (done) done(ok);
      });
  return *outcome != 0;
}

}  // namespace vd
