/*
 * Turns a font family name into engine fonts through TextEngine. The two factories open the family
 * once as a probe and give null, with the reason in `error`, when that fails. A Font holds just
 * its name, size and built-in flag, and asks the engine anew on each Resolve or OpenFiles.
 */
#include "platform/ui/font.h"

#include <fmt/format.h>

namespace vd {
namespace {
constexpr const char* kBuiltinFamily = "sans-serif";

bool Opens(std::string_view family, int size, std::string* error) {
  // A size of 0 or less is probed at 16, though the Font made afterwards keeps the size it was
  // given.
  FontId id = TextEngine::GetFont(family, size > 0 ? size : 16, false);
  if (id > 0) return true;
  if (error) *error = fmt::format("no font file could be opened for '{}'", family);
  return false;
}
}  // namespace

FontId Font::Resolve(int pixelSize, bool bold) const {
  return TextEngine::GetFont(builtin_ ? std::string_view(kBuiltinFamily) : std::string_view(name_),
                             pixelSize, bold);
}

void Font::OpenFiles() const {
  TextEngine::OpenFontFiles(builtin_ ? std::string_view(kBuiltinFamily) : std::string_view(name_));
}

std::shared_ptr<Font> Font::CreateDynamicFontFromOSFont(std::string_view name, int size,
                                                        std::string* error) {
  if (name.empty()) {
    if (error) *error = "empty font name";
    return nullptr;
  }
  if (!Opens(name, size, error)) return nullptr;
  return std::make_shared<Font>(std::string(name), size, false);
}

std::shared_ptr<Font> Font::GetBuiltinResource(std::string_view name, std::string* error) {
  if (name != "LegacyRuntime.ttf" && name != "Arial.ttf") {
    if (error) *error = fmt::format("'{}' is not a built-in font", name);
    return nullptr;
  }
  if (!Opens(kBuiltinFamily, 16, error)) return nullptr;
  return std::make_shared<Font>(std::string(name), 16, true);
}

const std::shared_ptr<Font>& Font::Default() {
  // Built without the probe, so callers get a non-null font even when no file can be opened.
  static const std::shared_ptr<Font> f = std::make_shared<Font>("LegacyRuntime.ttf", 16, true);
  return f;
}

}  // namespace vd
