// How the game's own textures look on screen at every size: each sprite
// drawn headless is compared, pixel by pixel, with the same texture drawn
// eight times larger and averaged down to the screen's pixels. Where the
// sampling skips texels (a 64-pixel circle shown at 3 pixels) the two part;
// where it filters, they agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/sprite_renderer.h"
#include "simulation/geometry_creator.h"
#include "test_support.h"

namespace vd {
namespace {

constexpr float kPixelsPerUnit = 108;  // orthographic size 5 at 1080 rows

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// A texel of the texture itself, premultiplied, 0..255; the edge repeats.
Rgba Texel(const Texture2D& t, int x, int y) {
  const Color32 c = t.GetPixel32(std::clamp(x, 0, t.width() - 1), std::clamp(y, 0, t.height() - 1));
  const double a = c.a / 255.0;
  return {c.r * a, c.g * a, c.b * a, static_cast<double>(c.a)};
}

// The texture magnified at (tx, ty) texels from its bottom-left corner.
Rgba SampleLevelZero(const Texture2D& t, double tx, double ty) {
  const double fx = tx - 0.5, fy = ty - 0.5;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double wx = fx - x0, wy = fy - y0;
  Rgba out;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const double w = (i ? wx : 1 - wx) * (j ? wy : 1 - wy);
      const Rgba p = Texel(t, x0 + i, y0 + j);
      out.r += p.r * w, out.g += p.g * w, out.b += p.b * w, out.a += p.a * w;
    }
  return out;
}

class TextureSamplingTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AppConfig c;
    // The same comparisons in a window, on the GPU, when the test below
    // runs this binary under an X server.
    c.headless = std::getenv("VD_SAMPLING_IN_A_WINDOW") == nullptr;
    c.windowWidth = 1920, c.windowHeight = 1080, c.windowSizeGiven = true;
    ASSERT_TRUE(Display::Open(c));
    std::printf("drawn on the %s\n", Display::drawsOnGpu() ? "GPU" : "CPU");
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition({0, 0, -10});
    camera = go->AddComponent<Camera>();
    camera->orthographicSize = 5;
  }

  // The frame with the background black and white, bottom row first.
  void CaptureOver(Color background, std::vector<Color32>& out) {
    camera->backgroundColor = background;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics::CaptureFrame(out, w, h));
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
  }

  // The worst channel's mean absolute difference, 0..255, between the drawn
  // sprite and the reference.
  double MeanError(const std::shared_ptr<Texture2D>& tex, float widthPx, Vector2 centrePx) {
    const float heightPx = widthPx * static_cast<float>(tex->height()) / tex->width();
    const float ppu = static_cast<float>(tex->width()) / widthPx * kPixelsPerUnit;
    GameObject* go = GameObject::Create("Sprite");
    const Vector3 world = camera->ScreenToWorldPoint({centrePx.x, centrePx.y, 10});
    go->transform().SetPosition({world.x, world.y, 0});
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(tex, {0, 0, tex->width(), tex->height()}, {0.5f, 0.5f}, ppu);
    std::vector<Color32> black, white;
    CaptureOver(Color::black(), black);
    CaptureOver(Color::white(), white);
    Destroy(go);
    Engine::FlushDestroyed();

    const double left = centrePx.x - widthPx / 2.0, bottom = centrePx.y - heightPx / 2.0;
    // The pixels the sprite touches and a pixel around them, where a
    // filter may spill what belongs inside: every pixel where either
    // picture can have colour.
    const int x0 = static_cast<int>(std::floor(left)) - 1;
    const int y0 = static_cast<int>(std::floor(bottom)) - 1;
    const int x1 = static_cast<int>(std::ceil(left + widthPx)) + 1;
    const int y1 = static_cast<int>(std::ceil(bottom + heightPx)) + 1;
    std::array<double, 4> sum{};
    constexpr int kSub = 8;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Rgba ref;
        for (int j = 0; j < kSub; ++j)
          for (int i = 0; i < kSub; ++i) {
            const double sx = x + (i + 0.5) / kSub, sy = y + (j + 0.5) / kSub;
            const double tx = (sx - left) / widthPx * tex->width();
            const double ty = (sy - bottom) / heightPx * tex->height();
            if (tx < 0 || ty < 0 || tx >= tex->width() || ty >= tex->height()) continue;
            const Rgba p = SampleLevelZero(*tex, tx, ty);
            ref.r += p.r, ref.g += p.g, ref.b += p.b, ref.a += p.a;
          }
        const double n = kSub * kSub;
        const size_t at = static_cast<size_t>(y) * 1920 + static_cast<size_t>(x);
        const Color32 b = black[at], w = white[at];
        // Over black a pixel is its premultiplied colour; over white the
        // background shows through by 1 - alpha.
        const double alpha = 255.0 - ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / 3.0;
        sum[0] += std::fabs(b.r - ref.r / n);
        sum[1] += std::fabs(b.g - ref.g / n);
        sum[2] += std::fabs(b.b - ref.b / n);
        sum[3] += std::fabs(alpha - ref.a / n);
      }
    const double pixels = static_cast<double>((x1 - x0) * (y1 - y0));
    return *std::max_element(sum.begin(), sum.end()) / pixels;
  }

  Camera* camera = nullptr;
};

TEST_F(TextureSamplingTest, GameTexturesAtEverySizeMatchAnEightTimesSupersampledReference) {
  struct Texture {
    const char* what;
    std::shared_ptr<Texture2D> texture;
  };
  const Texture textures[] = {
      {"creature", GeometryCreator::CreateCircleTexture(64, Color::red())},
      {"egg", GeometryCreator::CreateEllipseTexture(32, 40, GeometryCreator::SpeciesColor(
                                                                 CreatureType::Yellow))},
      {"canopy", GeometryCreator::CreateTreeCanopyTexture(48, Color(0.2f, 0.7f, 0.2f, 1))},
      {"apple", GeometryCreator::CreateAppleTexture(28, Color(0.9f, 0.2f, 0.2f, 1))},
      // Coloured to their edges, so the sprite's own outline is the edge:
      // a tree's trunk, and the one-texel square the world's border lines
      // are drawn from.
      {"trunk", GeometryCreator::CreateRectangleTexture(12, 30, Color(0.45f, 0.25f, 0.1f, 1))},
      {"line", GeometryCreator::CreateRectangleTexture(1, 1, Color(0.1f, 0.1f, 0.1f, 1))},
  };
  const float sizes[] = {3, 6, 12, 24, 48, 200};
  // Off the pixel grid, two ways: a sprite seldom sits on whole pixels.
  const Vector2 centres[] = {{960.37f, 540.61f}, {700.83f, 300.19f}};
  for (const Texture& t : textures)
    for (float size : sizes)
      for (Vector2 centre : centres) {
        SCOPED_TRACE(testing::Message() << t.what << " at " << size << " px, centre " << centre.x
                                        << ", " << centre.y);
        const double error = MeanError(t.texture, size, centre);
        std::printf("%-8s %5.0f px  mean error %5.2f / 255\n", t.what, size, error);
        EXPECT_LE(error, 8.0);
      }
}

// The figures the test above prints, by case.
std::map<std::string, double> Figures(const std::string& output) {
  std::map<std::string, double> out;
  std::istringstream in(output);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find("mean error");
    if (at == std::string::npos) continue;
    out[line.substr(0, at) + "#" + std::to_string(n++ % 2)] = std::atof(line.c_str() + at + 10);
  }
  return out;
}

// The window's renderer (SDL's OpenGL one on Mesa's llvmpipe, under Xvfb)
// samples as the headless one does: the same figures, case by case, within rounding.
TEST(TextureSampling, AWindowOnTheGpuDrawsWhatHeadlessDraws) {
  const std::string self = test::SelfCommand();
  const std::string filter =
      " --gtest_filter=TextureSamplingTest.GameTexturesAtEverySizeMatchAnEightTimesSupersampledReference";
  const test::CommandResult cpu = test::RunCommand(self + filter + " 2>&1");
  const test::CommandResult gpu = test::RunCommand(
      "VD_SAMPLING_IN_A_WINDOW=1 SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1920x1080x24' " + self +
      filter + " 2>&1");
  ASSERT_EQ(cpu.exitCode, 0) << test::Tail(cpu.output);
  ASSERT_EQ(gpu.exitCode, 0) << test::Tail(gpu.output);
  EXPECT_NE(cpu.output.find("drawn on the CPU"), std::string::npos) << test::Tail(cpu.output);
  EXPECT_NE(gpu.output.find("drawn on the GPU"), std::string::npos) << test::Tail(gpu.output);
  const auto a = Figures(cpu.output), b = Figures(gpu.output);
  ASSERT_EQ(a.size(), 72u);
  ASSERT_EQ(b.size(), a.size());
  for (const auto& [what, error] : a) EXPECT_NEAR(b.at(what), error, 0.5) << what;
}

}  // namespace
}  // namespace vd
