// TextEngine against the fonts this machine has: coverage of the game's
// mixed Chinese/emoji labels, colour emoji, weights, layout and the caches.
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace vd {
namespace {

std::vector<char32_t> CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

bool HasColourPixel(const Texture2D& t) {
  for (const Color32& p : t.pixels()) {
    if (p.a > 200 && (p.r != p.g || p.g != p.b)) return true;
  }
  return false;
}

bool AllInkIsWhite(const Texture2D& t) {
  for (const Color32& p : t.pixels()) {
    if (p.a > 0 && (p.r != 255 || p.g != 255 || p.b != 255)) return false;
  }
  return true;
}

long InkSum(const std::vector<TextPiece>& pieces) {
  long sum = 0;
  for (const auto& piece : pieces)
    for (const Color32& p : piece.texture->pixels()) sum += p.a;
  return sum;
}

// The labels the screens show, one line each ("⚙️\n设置" is split by the UI).
const char* const kLabels[] = {"🌍 选择世界", "💎 钻石: 500", "⚙️", "设置",   "我的第一个世界",
                               "×",          "▶",           "★",      "1️⃣"};

TEST(TextEngine, EveryCodePointOfTheGameLabelsHasAGlyph) {
  for (bool bold : {false, true}) {
    FontId font = TextEngine::GetFont("Arial", 18, bold);
    for (const char* label : kLabels) {
      SCOPED_TRACE(label);
      for (char32_t cp : CodePoints(label)) {
        if (cp == 0xFE0F || cp == 0xFE0E || cp == 0x200D) continue;  // invisible selectors
        EXPECT_TRUE(TextEngine::HasGlyph(font, cp)) << "U+" << std::hex << uint32_t(cp);
      }
      const auto& pieces = TextEngine::RenderLine(font, label);
      ASSERT_FALSE(pieces.empty());
      for (const auto& piece : pieces) {
        ASSERT_NE(piece.texture, nullptr);
        EXPECT_GT(InkSum({piece}), 0) << "a run drew nothing";
      }
    }
  }
  FontId font = TextEngine::GetFont("Arial", 18, false);
  EXPECT_FALSE(TextEngine::HasGlyph(font, 0x0378));  // unassigned: no font may claim it
}

TEST(TextEngine, EmojiComeInColourAndTextStaysWhite) {
  struct Case {
    const char* text;
    size_t emojiPiece;
    size_t pieces;
  };
  const Case cases[] = {
      {"🌍 选择世界", 0, 2},  // emoji and Chinese; the space between draws nothing
      {"💎 钻石: 500", 0, 3},
      {"⚙️", 0, 1},              // selector 16 picks the colour gear over a black-and-white one
      {"1️⃣", 0, 1},             // keycap starts with a digit the text font has
      {"家 🏳️‍🌈", 1, 2},  // a ZWJ sequence stays one run
      {"🇨🇳", 0, 1},
      {"👍🏽ok", 0, 2},  // skin tone joins its emoji
  };
  FontId font = TextEngine::GetFont("Arial", 24, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto& pieces = TextEngine::RenderLine(font, c.text);
    ASSERT_EQ(pieces.size(), c.pieces);
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Texture2D& t = *pieces[i].texture;
      if (i == c.emojiPiece) {
        EXPECT_TRUE(pieces[i].colored);
        EXPECT_TRUE(HasColourPixel(t));
      } else {
        EXPECT_FALSE(pieces[i].colored);
        EXPECT_TRUE(AllInkIsWhite(t));
      }
    }
  }
  // Edges keep their colour: glyph pixels are straight alpha, not darkened
  // toward black (premultiplied) where they fade out.
  FontId large = TextEngine::GetFont("Arial", 109, false);  // emoji drawn near 1:1
  const auto& diamond = TextEngine::RenderLine(large, "💎");
  ASSERT_EQ(diamond.size(), 1u);
  int fading = 0, brightFading = 0;
  for (const Color32& p : diamond[0].texture->pixels()) {
    if (p.a == 0 || p.a >= 100) continue;
    ++fading;
    if (std::max({p.r, p.g, p.b}) > p.a + 10) ++brightFading;
  }
  EXPECT_GT(fading, 0);
  EXPECT_GT(brightFading, fading * 9 / 10) << brightFading << " of " << fading;

  // Without the selector the gear is the text font's symbol.
  const auto& plain = TextEngine::RenderLine(font, "⚙");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain[0].colored);
}

TEST(TextEngine, EmojiAreScaledToThePrimaryFont) {
  for (int size : {12, 18, 24, 48, 96}) {
    SCOPED_TRACE(size);
    FontId font = TextEngine::GetFont("Arial", size, false);
    FontMetrics m = TextEngine::Metrics(font);
    const auto& pieces = TextEngine::RenderLine(font, "💎");
    ASSERT_EQ(pieces.size(), 1u);
    // Emoji glyphs are roughly square and stand on the baseline like capitals.
    EXPECT_GT(pieces[0].height, 0.9f * size);
    EXPECT_LT(pieces[0].height, 1.6f * size);
    EXPECT_NEAR(pieces[0].width, pieces[0].height * 136.0f / 128.0f, 2.0f);
    EXPECT_LE(pieces[0].top, m.ascent + 1);
    EXPECT_LE(pieces[0].height - pieces[0].top, m.descent + 1);
  }
  // Sequences of several code points come out as one glyph, not as pieces.
  FontId font = TextEngine::GetFont("Arial", 24, false);
  for (const char* cluster :
       {"🏳️‍🌈", "👍🏽", "🇨🇳", "1️⃣", "👨‍👩‍👧"}) {
    SCOPED_TRACE(cluster);
    const auto& pieces = TextEngine::RenderLine(font, cluster);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].width, pieces[0].height * 136.0f / 128.0f, 2.0f);
  }
}

TEST(TextEngine, BoldIsHeavierThanRegularInBothScripts) {
  for (const char* text : {"Settings 500", "我的第一个世界"}) {
    SCOPED_TRACE(text);
    long regular = InkSum(TextEngine::RenderLine(TextEngine::GetFont("Arial", 20, false), text));
    long bold = InkSum(TextEngine::RenderLine(TextEngine::GetFont("Arial", 20, true), text));
    EXPECT_GT(bold, regular * 11 / 10);
  }
  EXPECT_NE(TextEngine::GetFont("Arial", 20, false), TextEngine::GetFont("Arial", 20, true));
  EXPECT_EQ(TextEngine::GetFont("Arial", 20, true), TextEngine::GetFont("arial", 20, true));
}

TEST(TextEngine, PiecesShareOneBaselineAndAddUpToTheMeasuredWidth) {
  const char* texts[] = {"🌍 选择世界", "💎 钻石: 500",
                         "FPS: 59.8",  "Mixed 中文 and 😀 text",
                         "  padded  ", "\xff broken \xe4\xb8 utf8"};
  for (int size : {14, 18, 32}) {
    FontId font = TextEngine::GetFont("Arial", size, false);
    FontMetrics m = TextEngine::Metrics(font);
    EXPECT_GT(m.ascent, 0.7f * size);
    EXPECT_GT(m.descent, 0);
    EXPECT_GE(m.lineHeight, m.ascent + m.descent);
    for (const char* text : texts) {
      SCOPED_TRACE(testing::Message() << text << " @" << size);
      TextEngine::ClearCache();
      float coldWidth = TextEngine::MeasureWidth(font, text);  // measured without rendering
      const auto& pieces = TextEngine::RenderLine(font, text);
      ASSERT_FALSE(pieces.empty());
      float right = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const TextPiece& p = pieces[i];
        EXPECT_GE(p.x + 1, right) << "pieces overlap";
        right = p.x + p.width;
        EXPECT_EQ(p.width, p.texture->width());
        EXPECT_EQ(p.height, p.texture->height());
        EXPECT_LE(p.top, m.ascent + 1);
        EXPECT_LE(p.height - p.top, m.descent + 1);
      }
      EXPECT_NEAR(coldWidth, right, 1.0f);
      EXPECT_EQ(TextEngine::MeasureWidth(font, text), coldWidth);
    }
  }
  FontId font = TextEngine::GetFont("Arial", 18, false);
  EXPECT_TRUE(TextEngine::RenderLine(font, "").empty());
  EXPECT_EQ(TextEngine::MeasureWidth(font, ""), 0);
  EXPECT_GT(TextEngine::MeasureWidth(font, "设置设置"), TextEngine::MeasureWidth(font, "设置"));
}

TEST(TextEngine, TexturesHaveTheirBottomRowFirst) {
  FontId font = TextEngine::GetFont("Arial", 32, false);
  const auto& pieces = TextEngine::RenderLine(font, "_");
  ASSERT_EQ(pieces.size(), 1u);
  const Texture2D& t = *pieces[0].texture;
  const int baselineRow = t.height() - static_cast<int>(pieces[0].top);  // rows below it: descent
  int inked = 0;
  for (int y = 0; y < t.height(); ++y) {
    for (int x = 0; x < t.width(); ++x) {
      if (t.GetPixel32(x, y).a > 128) {
        EXPECT_LE(y, baselineRow) << "an underscore is drawn below the baseline";
        ++inked;
      }
    }
  }
  EXPECT_GT(inked, 0);
}

TEST(TextEngine, CacheReusesLinesAndStaysWithinItsBound) {
  FontId font = TextEngine::GetFont("Arial", 18, false);
  const size_t savedCapacity = TextEngine::CacheCapacity();
  TextEngine::ClearCache();
  EXPECT_EQ(TextEngine::CacheSize(), 0u);

  const auto& first = TextEngine::RenderLine(font, "💎 钻石: 500");
  const Texture2D* firstTexture = first[0].texture.get();
  const auto& again = TextEngine::RenderLine(font, "💎 钻石: 500");
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again[0].texture.get(), firstTexture);
  EXPECT_EQ(TextEngine::CacheSize(), 1u);
  // The same text in another font is another line.
  EXPECT_NE(TextEngine::RenderLine(TextEngine::GetFont("Arial", 18, true), "💎 钻石: 500")[0]
                .texture.get(),
            firstTexture);

  // A label that changes redraws only its changed run: the emoji and the
  // Chinese word keep their textures.
  const auto& next = TextEngine::RenderLine(font, "💎 钻石: 501");
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next[0].texture.get(), firstTexture);
  EXPECT_EQ(next[1].texture.get(), first[1].texture.get());
  EXPECT_NE(next[2].texture.get(), first[2].texture.get());

  TextEngine::SetCacheCapacity(8);
  EXPECT_EQ(TextEngine::CacheSize(), 3u);
  std::weak_ptr<Texture2D> evicted = TextEngine::RenderLine(font, "FPS: 0")[0].texture;
  for (int i = 1; i < 100; ++i) {
    TextEngine::RenderLine(font, "FPS: " + std::to_string(i));
    EXPECT_LE(TextEngine::CacheSize(), 8u);
  }
  EXPECT_EQ(TextEngine::CacheSize(), 8u);
  EXPECT_TRUE(evicted.expired()) << "an evicted line must release its textures";
  // The most recent line is still the cached one; recently used lines survive.
  const Texture2D* last = TextEngine::RenderLine(font, "FPS: 99")[0].texture.get();
  EXPECT_EQ(TextEngine::RenderLine(font, "FPS: 99")[0].texture.get(), last);

  TextEngine::SetCacheCapacity(savedCapacity);
  TextEngine::ClearCache();
  EXPECT_EQ(TextEngine::CacheSize(), 0u);
}

TEST(TextEngine, ClearingTheCacheReportsTheBytesOnlyItHeld) {
  FontId font = TextEngine::GetFont("Arial", 18, false);
  TextEngine::ClearCache();
  const auto& line = TextEngine::RenderLine(font, "钻石");
  ASSERT_EQ(line.size(), 1u);
  const size_t bytes = static_cast<size_t>(line[0].texture->width()) *
                       static_cast<size_t>(line[0].texture->height()) * 4;
  ASSERT_GT(bytes, 0u);
  // A label still showing the texture keeps it: it is not freed by the clear.
  std::shared_ptr<Texture2D> shown = TextEngine::RenderLine(font, "设置")[0].texture;
  EXPECT_EQ(TextEngine::ClearCache(), bytes);
  EXPECT_EQ(TextEngine::CacheSize(), 0u);
  EXPECT_EQ(TextEngine::ClearCache(), 0u);
}

TEST(TextEngine, FacesAreTheGamesOwnByName) {
  struct Case {
    const char* family;
    bool bold;
    const char* primary;  // the file and face index the text is drawn from
  };
  const Case cases[] = {
      {"Arial", false, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf#0@"},
      {"Arial", true, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf#0@"},
      {"sans-serif", false, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf#0@"},
      {"Noto Serif CJK SC", false, "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc#2@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << (c.bold ? " bold" : ""));
    const TextEngine::FaceFiles files = TextEngine::FilesOf(TextEngine::GetFont(c.family, 20, c.bold));
    EXPECT_EQ(files.primary.rfind(c.primary, 0), 0u) << files.primary;
    EXPECT_EQ(files.cjk.rfind(c.bold ? "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc#2@"
                                     : "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc#2@",
                              0),
              0u)
        << files.cjk;
    EXPECT_EQ(files.emoji.rfind("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf#0@", 0), 0u)
        << files.emoji;
  }
}

// A font file serves every size: once a family's files are open, new sizes
// and both weights open none, and a size drawn again after the file served
// other sizes in between draws the very same pixels (the shared file is set
// back to it).
TEST(TextEngine, NewSizesOpenNoFileAndDrawAsTheirOwnSizeAfterOthers) {
  TextEngine::OpenFontFiles("Arial");
  TextEngine::OpenFontFiles("sans-serif");
  const size_t opened = TextEngine::FontFilesOpened();
  ASSERT_GT(opened, 0u);
  const std::string line = "进入世界 Enter 💎 123";
  auto draw = [&](int size, bool bold) {
    const FontId font = TextEngine::GetFont("Arial", size, bold);
    std::vector<std::vector<Color32>> pixels;
    for (const TextPiece& piece : TextEngine::RenderLine(font, line)) pixels.push_back(piece.texture->pixels());
    return std::make_pair(TextEngine::MeasureWidth(font, line), pixels);
  };
  TextEngine::ClearCache();
  const auto first = draw(23, false);
  const auto firstBold = draw(31, true);
  ASSERT_FALSE(first.second.empty());
  for (int size : {11, 47, 64, 17, 29}) {
    for (bool bold : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (bold ? " bold" : ""));
      const auto other = draw(size, bold);
      EXPECT_GT(other.first, 0);
      EXPECT_NE(other.first, first.first);
    }
  }
  for (int size = 8; size <= 72; ++size) TextEngine::GetFont("sans-serif", size, size % 2 == 0);
  EXPECT_EQ(TextEngine::FontFilesOpened(), opened) << "a new size or weight opened a file";
  TextEngine::ClearCache();
  EXPECT_EQ(draw(23, false), first);
  EXPECT_EQ(draw(31, true), firstBold);
  EXPECT_EQ(TextEngine::FontFilesOpened(), opened);
}

// The machine's font configuration putting other fonts ahead of the game's
// (as installing a package that brings fonts does) changes nothing: the
// tests above pass again in a process that reads such a configuration.
TEST(TextEngine, AFontConfigurationPreferringOtherFontsChangesNothing) {
  test::TempDir dir;
  struct Case {
    const char* what;
    const char* rules;
  };
  const Case cases[] = {
      {"the emoji font ahead of Arial and sans-serif",
       "<alias binding=\"strong\"><family>Arial</family><prefer><family>Noto Color "
       "Emoji</family></prefer></alias>"
       "<alias binding=\"strong\"><family>sans-serif</family><prefer><family>Noto Color "
       "Emoji</family></prefer></alias>"},
      {"a serif face ahead of everything",
       "<alias binding=\"strong\"><family>Arial</family><prefer><family>Noto Serif CJK "
       "SC</family></prefer></alias>"
       "<alias binding=\"strong\"><family>sans-serif</family><prefer><family>Noto Serif CJK "
       "SC</family></prefer></alias>"
       "<alias binding=\"strong\"><family>emoji</family><prefer><family>Noto Serif CJK "
       "SC</family></prefer></alias>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string conf = dir.path() + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">"
                           "<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf"
                           "</include>"
                        << c.rules << "</fontconfig>\n";
    const test::CommandResult r = test::RunCommand(
        "FONTCONFIG_FILE=" + conf + " " + test::SelfCommand() +
        " --gtest_filter=TextEngine.EmojiComeInColourAndTextStaysWhite:"
        "TextEngine.EveryCodePointOfTheGameLabelsHasAGlyph:TextEngine.FacesAreTheGamesOwnByName "
        "2>&1");
    EXPECT_EQ(r.exitCode, 0) << test::Tail(r.output);
    EXPECT_NE(r.output.find("[  PASSED  ] 3 tests"), std::string::npos) << test::Tail(r.output);
  }
}

}  // namespace
}  // namespace vd
