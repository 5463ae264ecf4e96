// Font: a family asked for by name, rendered through the TextEngine.
//
// A dynamic font names an operating-system family ("Arial"); the text engine
// falls back glyph by glyph to the Chinese and emoji fonts it has, so any
// family renders Chinese and emoji. The built-in fonts are the engine's own
// default family. Creation fails (returns null) only when no font at all can
// be opened, which is what a font chain falls back on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vd {

class Font {
 public:
  Font(std::string name, int size, bool builtin)
      : name_(std::move(name)), size_(size), builtin_(builtin) {}

  const std::string& name() const { return name_; }
  int fontSize() const { return size_; }
  bool builtin() const { return builtin_; }
  // The engine font for this family at a pixel size.
  FontId Resolve(int pixelSize, bool bold) const;
  // Opens every file this family draws with, so that no frame opens one.
  void OpenFiles() const;

  // Null when no font can be opened; `error` then says why.
  static std::shared_ptr<Font> CreateDynamicFontFromOSFont(std::string_view name, int size,
                                                           std::string* error = nullptr);
  // "LegacyRuntime.ttf" or "Arial.ttf"; null for other names or no font.
  static std::shared_ptr<Font> GetBuiltinResource(std::string_view name,
                                                  std::string* error = nullptr);
  // The font a text without one uses.
  static const std::shared_ptr<Font>& Default();

 private:
  std::string name_;
  int size_;
  bool builtin_;
};

}  // namespace vd
