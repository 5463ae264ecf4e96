// Graphics: sprites and overlay quads rendered headless and read back.
#include "platform/graphics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/camera.h"
#include "platform/display.h"
#include "platform/screen.h"
#include "platform/sprite_renderer.h"
#include "test_support.h"

namespace vd {
namespace {

// The PNG's width and height from its IHDR chunk; {0, 0} when not a PNG.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  // A missing file or one shorter than 24 bytes leaves the stream failed, so the check below
  // covers both. The bytes read are the 8-byte signature, the chunk's length and type, then width
  // at offset 16 and height at 20.
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in || h[0] != 0x89 || h[1] != 'P' || h[12] != 'I' || h[15] != 'R') return {0, 0};
  // PNG stores integers big-endian. A width of 1920 is the bytes 0, 0, 7, 128, and 7 << 8 | 128
  // gives 1920 back.
  auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
  return {be(16), be(20)};
}

// Fixture with a headless display and one main camera. A test places sprites or adds overlay
// drawers, calls Capture() to render into pixels, then compares colours through At() or AtWorld().
// Both read the last captured frame, so Capture() must come first and again after each change to
// the scene. Tests that only need counters call Graphics::RenderNow() and read lastFrameStats()
// instead.
class GraphicsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AppConfig c;
    c.headless = true;
    ASSERT_TRUE(Display::Open(c));
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    // The camera sits 10 units in front of the z = 0 plane where the sprites lie; world (0, 0)
    // lands on screen pixel (960, 540).
    go->transform().SetPosition({0, 0, -10});
    camera = go->AddComponent<Camera>();
    // This is half the view height, so 1080 / (2 * 5) = 108, and about 8.9 units are visible to
    // either side of the centre.
    camera->orthographicSize = 5;  // 108 screen pixels per world unit at 1080
    camera->backgroundColor = Color::black();
  }
  static std::shared_ptr<Texture2D> SolidTexture(Color c) {
    auto t = Texture2D::Create(16, 16);
    // Point filtering keeps texel colours unblended, which the exact colour comparisons rely on.
    t->filterMode = FilterMode::Point;
    t->Fill(c);
    t->Apply();
    return t;
  }
  static std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture2D> t,
                                          Vector2 pivot = {0.5f, 0.5f}) {
    return Sprite::Create(t, RectInt{0, 0, t->width(), t->height()}, pivot,
                          static_cast<float>(t->width()));  // one world unit across
  }
  // The game object stays in the scene until it is passed to Destroy() and
  // Engine::FlushDestroyed() runs. Tests that loop over cases do both, or one case's sprites would
  // show up in the next.
  static SpriteRenderer* Place(std::shared_ptr<Sprite> s, Vector2 pos, int order = 0) {
    GameObject* go = GameObject::Create("Sprite");
    go->transform().SetPosition(pos);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = std::move(s);
    r->sortingOrder = order;
    return r;
  }
  void Capture() {
    ASSERT_TRUE(Graphics::CaptureFrame(pixels, width, height));
    // The tests use fixed pixel coordinates and the 108 pixels per unit, both of which hold only
    // at this size. A failed ASSERT here returns from Capture() alone; the calling test goes on.
    ASSERT_EQ(width, 1920);
    ASSERT_EQ(height, 1080);
  }
  // Screen pixel, origin bottom-left.
  Color32 At(int x, int y) const {
    // Rows are stored bottom first, so At(10, 1) is element 1 * 1920 + 10 = 1930.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  // Goes through the camera, so it needs one that is still alive. World (0.25, 0) is 27 pixels
  // right of the centre and reads pixel (987, 540).
  Color32 AtWorld(Vector2 w) const {
    Vector3 s = camera->WorldToScreenPoint(w);
    return At(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  // 4x4 in 2x2 blocks: bottom-left red, bottom-right green, top-left blue,
  // top-right white. (SDL's software renderer samples textures two pixels
  // wide as one colour, so the blocks are two pixels each.)
  static std::shared_ptr<Texture2D> Quadrants() {
    auto t = Texture2D::Create(4, 4);
    t->filterMode = FilterMode::Point;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        t->SetPixel(x, y,
                    y < 2 ? (x < 2 ? Color::red() : Color::green())
                          : (x < 2 ? Color::blue() : Color::white()));
    t->Apply();
    return t;
  }
  int AddDrawer(std::function<void()> fn) {
    drawers.push_back(Graphics::AddOverlayDrawer(std::move(fn)));
    return drawers.back();
  }

  Camera* camera = nullptr;
  std::vector<Color32> pixels;
  int width = 0, height = 0;
  std::vector<int> drawers;
};

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// The first sprite spans x -0.5 to 0.5 and the second 0 to 1, so both cover 0 to 0.5 and the
// colour there tells which was drawn last.
TEST_F(GraphicsTest, HigherSortingOrderDrawsOnTopAndEqualOrdersKeepCreationOrder) {
  struct Case {
    int firstOrder, secondOrder;
    Color32 expected;  // first is red, second green
  };
  // With equal orders the sprite created second wins, for negative orders too; with different
  // orders the higher one wins whichever was created first.
  const Case cases[] = {
      {1, 0, kRed}, {0, 1, kGreen}, {0, 0, kGreen}, {-5, -5, kGreen}, {2, -3, kRed}};
  auto red = SpriteOf(SolidTexture(Color::red())), green = SpriteOf(SolidTexture(Color::green()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstOrder << " vs " << c.secondOrder);
    SpriteRenderer* a = Place(red, {0, 0}, c.firstOrder);
    SpriteRenderer* b = Place(green, {0.5f, 0}, c.secondOrder);
    Capture();
    EXPECT_EQ(AtWorld({0.25f, 0}), c.expected);  // the overlap
    EXPECT_EQ(AtWorld({-0.25f, 0}), kRed);       // only the first
    EXPECT_EQ(AtWorld({0.75f, 0}), kGreen);      // only the second
    EXPECT_EQ(AtWorld({3, 3}), kBlack);          // the background
    Destroy(a->gameObject());
    Destroy(b->gameObject());
    Engine::FlushDestroyed();
  }
}

TEST_F(GraphicsTest, EqualOrdersStayInCreationOrderWhenRenderersAreReenabled) {
  SpriteRenderer* a = Place(SpriteOf(SolidTexture(Color::red())), {0, 0});
  SpriteRenderer* b = Place(SpriteOf(SolidTexture(Color::green())), {0, 0});
  SpriteRenderer* c = Place(SpriteOf(SolidTexture(Color::blue())), {0, 0});
  // After these toggles, a list kept in order of enabling would read b, c, a and put red on top.
  // Blue on top shows that creation order decides.
  c->SetEnabled(false);
  c->SetEnabled(true);
  a->SetEnabled(false);
  a->SetEnabled(true);  // now listed last, still created first
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kBlue);
  // Peels the stack from the top, once by deactivating the object and once by disabling only the
  // renderer; both must take the sprite out of the frame.
  c->gameObject()->SetActive(false);
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kGreen);
  b->SetEnabled(false);
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kRed);
}

TEST_F(GraphicsTest, TexturePixelZeroIsBottomLeftThroughPivotFlipRotationAndScale) {
  auto t = Quadrants();
  struct Case {
    const char* what;
    Vector2 pivot;
    bool flipX, flipY;
    float rotation;
    Vector3 scale;
    Color32 bl, br, tl, tr;  // seen at world (-0.5,-0.5), (0.5,-0.5), (-0.5,0.5), (0.5,0.5)
  };
  // Rotation is counterclockwise: at 90 degrees the top-left blue block moves to the bottom left
  // and the bottom-left red one to the bottom right. With the pivot at the bottom left the sprite
  // spans 0 to 2 on both axes, so only (0.5, 0.5) hits it, in its red block. With the pivot at the
  // top right and doubled it spans -4 to 0, and (-0.5, -0.5) falls in the white block, which
  // covers -2 to 0.
  const Case cases[] = {
      {"plain", {0.5f, 0.5f}, false, false, 0, {1, 1, 1}, kRed, kGreen, kBlue, kWhite},
      {"flipX", {0.5f, 0.5f}, true, false, 0, {1, 1, 1}, kGreen, kRed, kWhite, kBlue},
      {"flipY", {0.5f, 0.5f}, false, true, 0, {1, 1, 1}, kBlue, kWhite, kRed, kGreen},
      {"rotated 90", {0.5f, 0.5f}, false, false, 90, {1, 1, 1}, kBlue, kRed, kWhite, kGreen},
      {"negative x scale", {0.5f, 0.5f}, false, false, 0, {-1, 1, 1}, kGreen, kRed, kWhite, kBlue},
      {"pivot bottom-left", {0, 0}, false, false, 0, {1, 1, 1}, kBlack, kBlack, kBlack, kRed},
      {"pivot top-right, doubled",
       {1, 1},
       false,
       false,
       0,
       {2, 2, 1},
       kWhite,
       kBlack,
       kBlack,
       kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 2 pixels per unit: the texture is 2x2 world units, placed by the pivot.
    SpriteRenderer* r = Place(Sprite::Create(t, {0, 0, 4, 4}, c.pivot, 2), {0, 0});
    r->flipX = c.flipX;
    r->flipY = c.flipY;
    r->transform().SetRotation(c.rotation);
    r->transform().SetLocalScale(c.scale);
    Capture();
    // Unrotated and centred, the sprite spans -1 to 1, so the four samples sit in the middle of
    // its blocks, well away from the edges.
    EXPECT_EQ(AtWorld({-0.5f, -0.5f}), c.bl);
    EXPECT_EQ(AtWorld({0.5f, -0.5f}), c.br);
    EXPECT_EQ(AtWorld({-0.5f, 0.5f}), c.tl);
    EXPECT_EQ(AtWorld({0.5f, 0.5f}), c.tr);
    Destroy(r->gameObject());
    Engine::FlushDestroyed();
  }
}

TEST_F(GraphicsTest, SpriteRectCutsTheTextureAndTintMultiplies) {
  auto t = Texture2D::Create(4, 2);
  t->filterMode = FilterMode::Point;
  t->Fill(Color::white());
  for (int y = 0; y < 2; ++y) t->SetPixel(3, y, Color::green());
  t->Apply();
  // The rect takes only the green column 3. At 1 pixel per unit it spans x -2.5 to -1.5, whereas
  // the whole texture would span -4 to 0 and cover the black sample at -2.7 as well.
  SpriteRenderer* cut = Place(Sprite::Create(t, {3, 0, 1, 2}, {0.5f, 0.5f}, 1), {-2, 0});
  SpriteRenderer* tinted = Place(Sprite::Create(t, {0, 0, 2, 2}, {0.5f, 0.5f}, 1), {2, 0});
  tinted->color = Color(1, 0, 0, 1);
  SpriteRenderer* half = Place(Sprite::Create(t, {0, 0, 2, 2}, {0.5f, 0.5f}, 1), {0, 3});
  half->color = Color(0, 0, 1, 0.5f);
  Capture();
  EXPECT_EQ(AtWorld({-2, 0}), kGreen);
  EXPECT_EQ(AtWorld({-2.7f, 0}), kBlack);  // the rect is one unit wide
  EXPECT_EQ(AtWorld({2, 0}), kRed);
  Color32 blend = AtWorld({0, 3});
  EXPECT_EQ(blend.r, 0);
  // 0.5 * 255 is 127.5; the tolerance absorbs rounding in the blend.
  EXPECT_NEAR(blend.b, 128, 2);  // half-transparent blue over black
  (void)cut;
}

TEST_F(GraphicsTest, PixelsReachTheScreenOnlyAfterApply) {
  auto t = SolidTexture(Color::red());
  Place(SpriteOf(t), {0, 0});
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kRed);
  // Fill() changes only the texture's own pixels; the copy being drawn stays red until Apply().
  t->Fill(Color::green());
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kRed);  // uploaded once per Apply, not every frame
  t->Apply();
  Capture();
  EXPECT_EQ(AtWorld({0, 0}), kGreen);
}

TEST_F(GraphicsTest, TexturesUploadOncePerApplyWhateverDrawsThem) {
  auto t = SolidTexture(Color::red());
  auto sprite = SpriteOf(t);
  Place(sprite, {-1, 0});
  Place(sprite, {1, 0});  // two renderers, one texture
  // The overlay uses the same texture as the two sprites, so a copy kept per renderer or per
  // drawing path would show up as extra uploads.
  AddDrawer([&] {
    Graphics::DrawQuad(Rect{0, 0, 8, 8}, t.get(), Rect{0, 0, 1, 1}, Color::white());
  });
  struct Case {
    int applies;  // Apply calls before the frame
    int uploads;
  };
  // The first frame uploads although the loop applies nothing, because SolidTexture() has already
  // called Apply() and the texture has not been drawn yet. Three Apply() calls before one frame
  // still cost one upload.
  const Case frames[] = {{0, 1}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, {3, 1}, {0, 0}, {1, 1}};
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    for (int a = 0; a < frames[i].applies; ++a) t->Apply();
    Graphics::RenderNow();
    EXPECT_EQ(Graphics::lastFrameStats().textureUploads, frames[i].uploads);
  }
}

TEST_F(GraphicsTest, GpuCopiesOfDeadTexturesAreFreedWithinASecondOfFrames) {
  // The live set, drawn every frame throughout.
  std::vector<std::shared_ptr<Texture2D>> live;
  for (Color c : {Color::red(), Color::green(), Color::blue()}) {
    live.push_back(SolidTexture(c));
    Place(SpriteOf(live.back()), {-6.0f + 2.0f * static_cast<float>(live.size()), 3});
  }
  // Short-lived sprites with their own textures: each lives one to four frames.
  struct Brief {
    SpriteRenderer* renderer;
    int diesAt;
  };
  std::vector<Brief> brief;
  size_t most = 0;
  for (int frame = 0; frame < 150; ++frame) {
    for (int k = 0; k < 7; ++k) {
      auto tex = SolidTexture(Color(0.1f * static_cast<float>(k), 0.5f, 0.5f, 1));
      // The remainder staggers the deaths of a frame's seven textures. In frame 0, the one with k
      // = 0 gets diesAt 1 and the one with k = 3 gets 4; each is removed after the frame of that
      // number has been rendered.
      brief.push_back({Place(SpriteOf(tex), {-7.0f + 2.0f * static_cast<float>(k), -2}),
                       frame + 1 + (frame + k) % 4});
    }
    Graphics::RenderNow();
    most = std::max(most, Graphics::cachedTextureCount());
    // The predicate also destroys the object. Its entry leaves the list before FlushDestroyed()
    // runs, so brief holds no pointer to a renderer that is gone.
    std::erase_if(brief, [&](const Brief& b) {
      if (b.diesAt > frame) return false;
      Destroy(b.renderer->gameObject());  // the sprite, and with it the last owner of its texture
      return true;
    });
    Engine::FlushDestroyed();
  }
  for (const Brief& b : brief) Destroy(b.renderer->gameObject());
  Engine::FlushDestroyed();
  // Besides the live and the briefly living, at most a second's worth of
  // dead copies waits to be freed.
  EXPECT_LE(most, live.size() + 7 * 4 + 7 * 60);

  // An overlay texture no shared_ptr owns cannot be watched; it goes once it
  // is not drawn for a while.
  {
    // The drawer holds a reference to this local, so it has to be removed before the block ends.
    // The one frame rendered in between is what gives the texture a cached copy.
    Texture2D loose(4, 4);
    loose.Apply();
    int id = AddDrawer([&] {
      Graphics::DrawQuad(Rect{0, 0, 4, 4}, &loose, Rect{0, 0, 1, 1}, Color::white());
    });
    Graphics::RenderNow();
    Graphics::RemoveOverlayDrawer(id);
    drawers.pop_back();
  }
  // Over 120 frames without new textures the dead copies must go. A live copy freed by mistake
  // would have to be uploaded again for the next frame, which the sum of uploads would reveal.
  int uploads = 0;
  for (int frame = 0; frame < 120; ++frame) {
    Graphics::RenderNow();
    uploads += Graphics::lastFrameStats().textureUploads;
  }
  EXPECT_EQ(Graphics::cachedTextureCount(), live.size());
  EXPECT_EQ(uploads, 0);  // the sweeps kept the live copies
  EXPECT_EQ(Graphics::lastFrameStats().sprites, static_cast<int>(live.size()));
}

// Sprites that follow each other in draw order and share a texture go into one draw call; each
// change of texture starts another.
TEST_F(GraphicsTest, DrawCallsGrowWithTexturesNotSprites) {
  auto a = SpriteOf(SolidTexture(Color::red())), b = SpriteOf(SolidTexture(Color::green()));
  struct Case {
    const char* what;
    std::vector<std::pair<char, int>> sprites;  // texture, sorting order; in creation order
    int drawCalls;
  };
  // The draw order is by sorting order, then creation. The grouped case becomes a, a, a, b, b and
  // needs two calls; the interleaved one becomes a, b, a, b and needs four, although its sprites
  // were created in pairs.
  const std::vector<Case> cases = {
      {"ten of one texture", std::vector<std::pair<char, int>>(10, {'a', 0}), 1},
      {"alternating, one order", {{'a', 0}, {'b', 0}, {'a', 0}, {'b', 0}}, 4},
      {"alternating, grouped by order", {{'a', 0}, {'b', 1}, {'a', 0}, {'b', 1}, {'a', 0}}, 2},
      {"orders interleave the textures", {{'a', 0}, {'a', 2}, {'b', 1}, {'b', 3}}, 4},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SpriteRenderer*> made;
    // Ten sprites 1.2 apart reach from -8 to 2.8, all within the view. One outside it would be
    // missing from the sprite count.
    float x = -8;
    for (auto [tex, order] : c.sprites) {
      made.push_back(Place(tex == 'a' ? a : b, {x, 0}, order));
      x += 1.2f;
    }
    Graphics::RenderNow();
    EXPECT_EQ(Graphics::lastFrameStats().drawCalls, c.drawCalls);
    EXPECT_EQ(Graphics::lastFrameStats().sprites, static_cast<int>(c.sprites.size()));
    for (auto* r : made) Destroy(r->gameObject());
    Engine::FlushDestroyed();
  }
}

TEST_F(GraphicsTest, ALineKeepsOnePixelAtEveryZoomAndFadesInsteadOfThinning) {
  struct Case {
    const char* what;
    float orthographicSize;
    float minThickness;
    int rows;        // rows the line covers in one column
    int darkest;     // the darkest of them, over white
  };
  // A row is covered when its centre is. Near, the line spans rows 534.9 to 545.7 and covers the
  // centres 535.5 to 545.5, which makes 11 rows. Far, it spans 540.2 to 540.4 and covers none.
  // Widened to one pixel it spans 539.8 to 540.8 and covers 540.5, with opacity 0.2 to make up for
  // the width: 255 * (1 - 0.2) = 204.
  const Case cases[] = {
      {"near: 10.8 pixels, as it is", 5, 1, 11, 0},
      {"far: 0.2 pixels, widened to one and faded", 270, 1, 1, 204},
      {"far without the floor: it falls between the rows", 270, 0, 0, 255},
  };
  camera->backgroundColor = Color::white();
  auto black = SpriteOf(SolidTexture(Color::black()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->orthographicSize = c.orthographicSize;
    // 540 is half the screen height, matching orthographicSize as half the view height: 108 pixels
    // per unit near, 2 far.
    const float pixelsPerUnit = 540 / c.orthographicSize;
    // Centred 0.3 pixels below a row boundary at every zoom.
    SpriteRenderer* line = Place(black, {0, 0.3f / pixelsPerUnit});
    // The sprite is one unit square, so it becomes 20 units long and 0.1 thick. Even at the far
    // zoom that is 40 pixels across, enough to cover column 960, which is scanned below.
    line->transform().SetLocalScale({20, 0.1f, 1});
    line->minScreenThickness = c.minThickness;
    Capture();
    // The values for a column with no trace of the line: the last case expects exactly 0 and 255.
    int rows = 0, darkest = 255;
    for (int y = 0; y < height; ++y) {
      const Color32 p = At(960, y);
      if (p == kWhite) continue;
      ++rows;
      darkest = std::min<int>(darkest, p.r);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_NEAR(darkest, c.darkest, 2);
    Destroy(line->gameObject());
    Engine::FlushDestroyed();
  }
}

// The view reaches about 8.9 units sideways and 5 up and down, so the sprites at x = 50 and y =
// -20 lie wholly outside and must not count as sprites or quads.
TEST_F(GraphicsTest, SpritesOffScreenAreNotDrawn) {
  auto s = SpriteOf(SolidTexture(Color::red()));
  Place(s, {0, 0});
  Place(s, {50, 0});
  Place(s, {0, -20});
  Graphics::RenderNow();
  EXPECT_EQ(Graphics::lastFrameStats().sprites, 1);
  EXPECT_EQ(Graphics::lastFrameStats().quads, 1);
}

TEST_F(GraphicsTest, OverlayQuadsAreScreenPixelsFromTheBottomLeftAndClipByIntersection) {
  // The z of 10 is the distance from the camera at z = -10, which puts the point on the sprites'
  // plane. The sprite spans pixels 906 to 1014 in x, wider than the overlay quad later drawn over
  // its middle.
  Place(SpriteOf(SolidTexture(Color::red())), camera->ScreenToWorldPoint({960, 540, 10}).xy());
  AddDrawer([] {
    Graphics::DrawQuad(Rect{0, 0, 100, 50}, Color::white());
    Graphics::PushClip(Rect{50, 100, 100, 100});
    Graphics::DrawQuad(Rect{0, 100, 400, 400}, Color::green());
    Graphics::PushClip(Rect{0, 0, 70, 130});  // with the outer clip: x 50..70, y 100..130
    Graphics::DrawQuad(Rect{0, 0, 400, 400}, Color::blue());
    Graphics::PushClip(Rect{500, 500, 10, 10});  // no overlap left: draws nothing
    // If a pushed clip replaced the outer one instead of being intersected with it, this would
    // paint pixel (505, 505) red.
    Graphics::DrawQuad(Rect{0, 0, 1920, 1080}, Color::red());
    // Three pops match the three pushes; with a clip left in force the last quad, at (950, 530),
    // would not show.
    Graphics::PopClip();
    Graphics::PopClip();
    Graphics::PopClip();
    Graphics::DrawQuad(Rect{950, 530, 20, 20}, Color(1, 1, 1, 1));  // over the sprite
  });
  Capture();
  EXPECT_EQ(At(10, 10), kWhite);
  // The far edges are exclusive: a 100 by 50 quad at the origin ends at pixel (99, 49), and (100,
  // 10) is already background.
  EXPECT_EQ(At(99, 49), kWhite);
  EXPECT_EQ(At(100, 10), kBlack);
  EXPECT_EQ(At(10, 50), kBlack);
  EXPECT_EQ(At(40, 150), kBlack);   // left of the clip
  EXPECT_EQ(At(149, 199), kGreen);  // inside the clip
  EXPECT_EQ(At(160, 150), kBlack);  // right of the clip
  EXPECT_EQ(At(60, 110), kBlue);
  EXPECT_EQ(At(80, 110), kGreen);
  EXPECT_EQ(At(60, 140), kGreen);
  EXPECT_EQ(At(505, 505), kBlack);
  EXPECT_EQ(At(960, 540), kWhite);
  EXPECT_EQ(At(940, 540), kRed);
}

TEST_F(GraphicsTest, TexturedOverlayQuadsUseBottomUpUvAndBatch) {
  auto t = Quadrants();
  AddDrawer([t] {
    Graphics::DrawQuad(Rect{0, 0, 200, 200}, t.get(), Rect{0, 0, 1, 1}, Color::white());
    // The source rect is in fractions of the texture measured from the bottom left, so this is the
    // top-right quarter, the white block.
    Graphics::DrawQuad(Rect{300, 0, 100, 100}, t.get(), Rect{0.5f, 0.5f, 0.5f, 0.5f},
                       Color(0, 1, 1, 1));
    Graphics::DrawQuad(Rect{500, 0, 10, 10}, Color::red());
    Graphics::DrawQuad(Rect{520, 0, 10, 10}, Color::red());
  });
  Capture();
  EXPECT_EQ(At(50, 50), kRed);
  EXPECT_EQ(At(150, 50), kGreen);
  EXPECT_EQ(At(50, 150), kBlue);
  EXPECT_EQ(At(150, 150), kWhite);
  EXPECT_EQ(At(350, 50), (Color32{0, 255, 255, 255}));  // the white texel, tinted cyan
  EXPECT_EQ(At(505, 5), kRed);
  EXPECT_EQ(Graphics::lastFrameStats().quads, 4);
  // The two textured quads share one call and the two plain ones another.
  EXPECT_EQ(Graphics::lastFrameStats().drawCalls, 2);
}

TEST_F(GraphicsTest, OverlaysDrawInTheOrderAddedAndCanRemoveThemselves) {
  int calls = 0;
  int self = 0;
  AddDrawer([] { Graphics::DrawQuad(Rect{0, 0, 10, 10}, Color::red()); });
  // The drawer captures self by reference because the id exists only once AddDrawer() returns. It
  // first runs during Capture(), when self is already set.
  self = AddDrawer([&] {
    ++calls;
    Graphics::DrawQuad(Rect{0, 0, 10, 10}, Color::green());
    Graphics::RemoveOverlayDrawer(self);
  });
  Capture();
  // The quad drawn before the drawer removed itself still appears in this frame; the next one
  // shows the red quad beneath.
  EXPECT_EQ(At(5, 5), kGreen);
  Capture();
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(calls, 1);
}

TEST_F(GraphicsTest, WithoutACameraTheFrameIsBlackAndOverlaysStillDraw) {
  camera->backgroundColor = Color::blue();
  Capture();
  EXPECT_EQ(At(1000, 1000), kBlue);
  // From here on the camera pointer is dead, so the checks below use At() with raw pixels and not
  // AtWorld(). Pixel (960, 540) is where the red sprite would appear with a camera.
  Destroy(camera->gameObject());
  Engine::FlushDestroyed();
  Place(SpriteOf(SolidTexture(Color::red())), {0, 0});
  AddDrawer([] { Graphics::DrawQuad(Rect{0, 0, 10, 10}, Color::green()); });
  Capture();
  EXPECT_EQ(At(960, 540), kBlack);
  EXPECT_EQ(At(5, 5), kGreen);
}

TEST_F(GraphicsTest, ScreenshotWritesAFullSizePng) {
  Place(SpriteOf(SolidTexture(Color::red())), {0, 0});
  std::string path = dir_.path() + "/shot.png";
  ASSERT_TRUE(Graphics::SaveScreenshot(path));
  EXPECT_EQ(PngSize(path), (std::pair<int, int>{1920, 1080}));
  LogCapture log;
  // The missing folders are not created: the call returns false and logs one error. The capture
  // starts after the successful save, so it counts this call alone.
  EXPECT_FALSE(Graphics::SaveScreenshot(dir_.path() + "/missing/folder/shot.png"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(GraphicsTest, HeadlessFramesArePixelIdenticalFromRunToRun) {
  auto s = SpriteOf(SolidTexture(Color(0.3f, 0.6f, 0.9f, 0.7f)));
  // Rotated, half-transparent sprites in three sorting orders make the result depend on edge
  // coverage and on the order of blending, where a difference between frames would show.
  for (int i = 0; i < 20; ++i) {
    SpriteRenderer* r = Place(s, {i * 0.37f - 4, i * 0.21f - 2}, i % 3);
    r->transform().SetRotation(i * 17.0f);
  }
  Capture();
  // The copy is needed because the next Capture() writes into pixels again.
  std::vector<Color32> first = pixels;
  Capture();
  EXPECT_TRUE(first == pixels);
}

TEST_F(GraphicsTest, ASteadyFrameAllocatesNothingOnTheEngineOrBackendSide) {
  auto a = SpriteOf(SolidTexture(Color::red())), b = SpriteOf(SolidTexture(Color::green()));
  for (int i = 0; i < 500; ++i) {
    // Lays out 25 columns by 20 rows, x from -7 to 7.4 and y from -4 to 3.6, all in view, so the
    // sprite count at the end must be 500. The mix of textures, orders and angles exercises
    // sorting and batching as well.
    SpriteRenderer* r = Place(i % 3 ? a : b, {(i % 25) * 0.6f - 7, (i / 25) * 0.4f - 4}, i % 4);
    r->transform().SetRotation(static_cast<float>(i % 5) * 20);
  }
  auto t = Quadrants();
  AddDrawer([t] {
    Graphics::DrawQuad(Rect{0, 0, 300, 300}, t.get(), Rect{0, 0, 1, 1}, Color::white());
    Graphics::PushClip(Rect{100, 100, 500, 200});
    // The quads start at x = 0 to 570 while the clip begins at 100, so the first three are cut
    // away completely and the fourth, at 90 to 110, in part.
    for (int i = 0; i < 20; ++i)
      Graphics::DrawQuad(Rect{static_cast<float>(i * 30), 120, 20, 20}, Color::blue());
    Graphics::PopClip();
  });
  // Warm-up frames: the texture uploads and any buffers that grow to the scene's size happen here,
  // before counting starts.
  for (int i = 0; i < 3; ++i) Graphics::RenderNow();
  long allocations = 0;
  {
    // Only the ten frames run while the counter is alive. The total is copied out so that the
    // assertions, which may allocate themselves, come after it.
    test::AllocationCounter count;
    for (int i = 0; i < 10; ++i) Graphics::RenderNow();
    allocations = count.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Graphics::lastFrameStats().sprites, 500);
}

// The game binary end to end: a headless run and a window on SDL's dummy driver.
TEST(GameBinary, WritesTheScreenshotItWasAskedFor) {
  test::TempDir dir;
  struct Case {
    const char* args;
    int exitCode;
    std::pair<int, int> size;
  };
  // An unknown option and a window size without a height both end with exit code 2 and leave no
  // picture, which PngSize() reports as {0, 0}. The case without --headless opens its window on
  // the dummy video driver.
  const Case cases[] = {
      {"--headless --frames 3", 0, {1920, 1080}},
      {"--headless --frames 3 --window 2400x1080", 0, {2400, 1080}},
      {"--headless --frames 3 --window 1600x1200", 0, {1600, 1200}},
      {"--frames 3 --window 640x360", 0, {640, 360}},
      {"--headless --frames 1 --no-such-option", 2, {0, 0}},
      {"--headless --frames 1 --window 640", 2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string shot = dir.path() + "/shot.png";
    // The cases share one path. Without the removal, a case that should write nothing would find
    // the picture of the case before it.
    std::remove(shot.c_str());
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy ") + VD_GAME_BINARY + " " + c.args +
                      " --data-dir " + dir.path() + " --screenshot " + shot + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_EQ(PngSize(shot), c.size);
  }
}

}  // namespace
}  // namespace vd
