/*
 * Pins the generated textures pixel by pixel and checks the game objects that are built from them.
 * The texture tests call the generators directly and probe points just inside and just outside
 * each outline, where a change of rounding or centre shows first. The factory tests run in a
 * simulated world and check name, tag, placement, scale, components and sorting order. The last
 * test ties the halves together: objects that look alike must share one texture, and that texture
 * must equal what the generator makes.
 */
#include "simulation/geometry_creator.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/sprite_renderer.h"
#include "sim_fixture.h"
#include "simulation/egg.h"
#include "simulation/tree.h"

namespace vd {
namespace {

using test::SimTest;

// Clear means zero in the colour channels too, not just in alpha, because pixels are compared as a
// whole.
constexpr Color32 kClear{0, 0, 0, 0};
Color32 C32(Color c) {
  return Color32::From(c);
}

// For size 64 the centre is (32, 32) and the radius 30, rim included: (32, 62) and (32, 2) lie
// exactly 30 away and are filled, while (32, 63) and (32, 1) lie 31 away and are clear.
TEST(Textures, CircleIsTheDiscOfRadiusSizeOverTwoMinusTwo) {
  const Color red{1, 0, 0, 1};
  auto tex = GeometryCreator::CreateCircleTexture(64, red);
  ASSERT_EQ(tex->width(), 64);
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 63}, {32, 1}, {1, 32}})
    EXPECT_EQ(tex->GetPixel32(x, y), kClear) << x << "," << y;
  for (auto [x, y] : {std::pair{32, 32}, {32, 62}, {32, 2}, {2, 32}, {62, 32}})
    EXPECT_EQ(tex->GetPixel32(x, y), C32(red)) << x << "," << y;
  int inside = 0;
  for (const Color32& p : tex->pixels()) inside += p.a == 255;
  // The area of the disc is about 2827 pixels; the tolerance allows for the stepped rim.
  EXPECT_NEAR(inside, 3.14159 * 30 * 30, 120);
}

// The centre is (16, 20) with half axes 15 and 19. Since the centre sits half a pixel above the
// true middle, the shape is not symmetric in the texture: row 39 is reached, but row 0 gives
// 20^2/19^2, which is above 1.
TEST(Textures, EllipseFillsItsBoxLessOnePixel) {
  const Color yellow = GeometryCreator::SpeciesColor(CreatureType::Yellow);
  EXPECT_EQ(C32(yellow), (Color32{255, 235, 4, 255}));
  auto tex = GeometryCreator::CreateEllipseTexture(32, 40, yellow);
  EXPECT_EQ(tex->height(), 40);
  EXPECT_EQ(tex->GetPixel32(16, 20), C32(yellow));
  EXPECT_EQ(tex->GetPixel32(1, 20), C32(yellow));   // (1-16)^2/15^2 = 1
  EXPECT_EQ(tex->GetPixel32(16, 39), C32(yellow));  // (39-20)^2/19^2 = 1
  EXPECT_EQ(tex->GetPixel32(0, 20), kClear);
  EXPECT_EQ(tex->GetPixel32(16, 0), kClear);
  EXPECT_EQ(tex->GetPixel32(31, 39), kClear);
}

TEST(Textures, RectangleIsSolid) {
  auto tex = GeometryCreator::CreateRectangleTexture(12, 30, Color(0.45f, 0.25f, 0.1f, 1));
  std::set<uint32_t> distinct;
  // Each pixel is packed into one number so that the set counts distinct colours. Alpha is cast
  // first because 255 << 24 does not fit a signed int.
  for (const Color32& p : tex->pixels())
    distinct.insert(p.r | p.g << 8 | p.b << 16 | static_cast<uint32_t>(p.a) << 24);
  EXPECT_EQ(distinct.size(), 1u);
  // Channels are rounded, not cut off: 0.45 * 255 = 114.75 becomes 115 and 0.25 * 255 = 63.75
  // becomes 64.
  EXPECT_EQ(tex->GetPixel32(11, 29), (Color32{115, 64, 26, 255}));
}

TEST(Textures, AppleHasABodyAStemAndClearCorners) {
  const Color base{0.9f, 0.2f, 0.2f, 1};
  auto tex = GeometryCreator::CreateAppleTexture(28, base);
  EXPECT_EQ(tex->GetPixel32(14, 24), (Color32{51, 153, 51, 255}));  // stem (0.2, 0.6, 0.2)
  EXPECT_EQ(tex->GetPixel32(0, 0), kClear);
  EXPECT_EQ(tex->GetPixel32(27, 27), kClear);
  // The body centre (2 pixels below the middle) is the base colour, shaded
  // and grained but never lit from the lower side.
  Color centre = tex->GetPixel(14, 12);
  EXPECT_EQ(centre.a, 1);
  // At the centre the distance is 0, so the shading term vanishes and 0.9 remains; the tolerance
  // leaves room for the grain.
  EXPECT_NEAR(centre.r, 0.9f * (1 - 0.3f * 0 / 9.8f), 0.11f);
  EXPECT_GT(centre.r, centre.g + 0.5f);
  // Upper-left side is highlighted relative to the lower-right one.
  Color lit = tex->GetPixel(10, 18), dark = tex->GetPixel(18, 6);
  EXPECT_GT(lit.g, dark.g);
  // The top centre is pinched: straight above the body the outline is lower
  // than a plain circle of radius 9.8 would be.
  EXPECT_GT(GeometryCreator::GetAppleShape(0, 9, 9.8f), 1);
  // The shape value is below 1 inside the outline. A point 9 to the side is inside and a point 9
  // straight up is not, although both are within the radius of 9.8; 10.5 straight down is still
  // inside.
  EXPECT_LT(GeometryCreator::GetAppleShape(9, 0, 9.8f), 1);
  EXPECT_LT(GeometryCreator::GetAppleShape(0, -10.5f, 9.8f), 1) << "the bottom is widened";
  // In the middle column of a 28 pixel apple the stem begins at row 22.
  EXPECT_TRUE(GeometryCreator::IsAppleStem(14, 22, 28));
  EXPECT_FALSE(GeometryCreator::IsAppleStem(14, 21, 28));
}

TEST(Textures, CanopyIsRaggedAndGreen) {
  const Color leaf{0.2f, 0.7f, 0.2f, 1};
  auto tex = GeometryCreator::CreateTreeCanopyTexture(48, leaf);
  EXPECT_EQ(tex->GetPixel32(0, 0), kClear);
  EXPECT_EQ(tex->GetPixel32(47, 47), kClear);
  Color c = tex->GetPixel(24, 24);
  EXPECT_EQ(c.a, 1);
  // n in [0, 0.2]: red and blue in 0.2 x [0.8, 1.0], green in 0.7 x [0.9, 1.0].
  EXPECT_GE(c.r, 0.16f - 0.003f);
  // The 0.003 covers the rounding of channels to bytes, which shifts a value by at most 1/510,
  // about 0.002.
  EXPECT_LE(c.r, 0.20f + 0.003f);
  EXPECT_GE(c.g, 0.63f - 0.003f);
  EXPECT_LE(c.g, 0.70f + 0.003f);
  // Ragged: the outline radius varies around the centre.
  int minR = 99, maxR = 0;
  for (int y = 0; y < 48; ++y) {
    int r = 0;
    while (24 + r < 48 && tex->GetPixel32(24 + r, y).a) ++r;
    if (tex->GetPixel32(24, y).a) {
      minR = std::min(minR, r);
      maxR = std::max(maxR, r);
    }
  }
  EXPECT_GT(maxR, minR);
  // Same inputs, same pixels.
  EXPECT_EQ(GeometryCreator::CreateTreeCanopyTexture(48, leaf)->pixels(), tex->pixels());
}

TEST(Textures, SpeciesColoursAndOthersWhite) {
  EXPECT_EQ(GeometryCreator::SpeciesColor(CreatureType::Red), Color(1, 0, 0, 1));
  EXPECT_EQ(GeometryCreator::SpeciesColor(CreatureType::Green), Color(0, 1, 0, 1));
  // A species without a colour of its own is drawn white rather than refused.
  EXPECT_EQ(GeometryCreator::SpeciesColor(static_cast<CreatureType>(9)), Color(1, 1, 1, 1));
}

class Factories : public SimTest {};

// The registry is made first so that the new creature has somewhere to register; it is counted at
// once, before a frame has run. The z of 7 is dropped, which keeps creatures in the plane.
TEST_F(Factories, CreatureIsNamedTaggedPlacedScaledAndRegistered) {
  CreatureManager* m = MakeRegistry();
  GameObject* go = GeometryCreator::CreateCreature(CreatureType::Yellow, {3, 4, 7});
  EXPECT_EQ(go->name(), "YellowCreature");
  EXPECT_EQ(go->tag(), "Yellow");
  EXPECT_EQ(go->transform().position(), Vector3(3, 4, 0));
  EXPECT_EQ(go->transform().localScale(), Vector3(0.4f, 0.4f, 0.4f));
  auto* c = go->GetComponent<Creature>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->creatureType, CreatureType::Yellow);
  EXPECT_EQ(m->YellowCount(), 1);
  auto* r = go->GetComponent<SpriteRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sortingOrder, 2);
  // A 64 pixel texture measures 0.64 units, so a sprite has 100 pixels to the unit before the
  // object's scale of 0.4 applies.
  EXPECT_EQ(r->sprite->size(), Vector2(0.64f, 0.64f));
  EXPECT_EQ(r->sprite->pivot, Vector2(0.5f, 0.5f));
  EXPECT_EQ(r->sprite->texture->GetPixel32(32, 32), (Color32{255, 235, 4, 255}));
}

// Sorting orders run from 0 for the trunk over 1 for eggs and fruit to 2 for creatures. The egg is
// the one object here with an uneven scale, 0.3 by 0.4.
TEST_F(Factories, EggTreeAndFruit) {
  GameObject* egg = GeometryCreator::CreateEgg(CreatureType::Green, {1, 2, 3});
  EXPECT_EQ(egg->name(), "GreenEgg");
  EXPECT_EQ(egg->tag(), "Egg");
  EXPECT_EQ(egg->transform().position(), Vector3(1, 2, 0));
  EXPECT_EQ(egg->transform().localScale(), Vector3(0.3f, 0.4f, 1));
  EXPECT_EQ(egg->GetComponent<Egg>()->eggType, CreatureType::Green);
  EXPECT_EQ(egg->GetComponent<SpriteRenderer>()->sortingOrder, 1);
  EXPECT_EQ(egg->GetComponent<SpriteRenderer>()->sprite->texture->width(), 32);

  GameObject* tree = GeometryCreator::CreateTree({-5, 5, 0});
  EXPECT_EQ(tree->name(), "Tree");
  EXPECT_EQ(tree->tag(), "Tree");
  EXPECT_EQ(tree->transform().localScale(), Vector3(1.08f, 1.08f, 1.08f));
  EXPECT_NE(tree->GetComponent<Tree>(), nullptr);
  // The tree's root draws nothing itself. Both visible parts are children found by name, so
  // renaming them would break this lookup, and they inherit the root's scale of 1.08.
  EXPECT_EQ(tree->GetComponent<SpriteRenderer>(), nullptr);
  Transform* trunk = tree->transform().Find("Trunk");
  Transform* leaves = tree->transform().Find("Leaves");
  ASSERT_TRUE(trunk && leaves);
  EXPECT_EQ(trunk->localPosition(), Vector3(0, -0.2f, 0));
  EXPECT_EQ(leaves->localPosition(), Vector3(0, 0.05f, 0));
  auto* trunkSprite = trunk->gameObject()->GetComponent<SpriteRenderer>();
  EXPECT_EQ(trunkSprite->sprite->texture->width(), 12);
  EXPECT_EQ(trunkSprite->sprite->texture->height(), 30);
  EXPECT_EQ(trunkSprite->sortingOrder, 0);
  EXPECT_EQ(leaves->gameObject()->GetComponent<SpriteRenderer>()->sprite->texture->width(), 48);

  GameObject* fruit = GeometryCreator::CreateFruit({0.5f, 0.5f, 1});
  EXPECT_EQ(fruit->name(), "Fruit");
  EXPECT_EQ(fruit->tag(), "Fruit");
  EXPECT_EQ(fruit->transform().localScale(), Vector3(0.45f, 0.45f, 0.45f));
  EXPECT_EQ(fruit->GetComponent<SpriteRenderer>()->sortingOrder, 1);
  EXPECT_EQ(fruit->GetComponent<SpriteRenderer>()->sprite->texture->width(), 28);
}

TEST_F(Factories, IdenticalTexturesAreComputedOnceAndShared) {
  // Addresses are collected, not contents: equal pixels in separate textures would count as
  // different.
  std::set<const Texture2D*> textures;
  for (int i = 0; i < 300; ++i) {
    auto type = kAllCreatureTypes[static_cast<size_t>(i % 3)];
    GameObject* go = GeometryCreator::CreateCreature(type, {});
    textures.insert(go->GetComponent<SpriteRenderer>()->sprite->texture.get());
  }
  EXPECT_EQ(textures.size(), 3u) << "one circle per species colour";
  // Measured as a difference because the shared textures may already include some made earlier.
  // The green circle was made by the loop above, so the creatures below add none, which leaves
  // four possible newcomers.
  const size_t before = GeometryCreator::SharedTextureCount();
  for (int i = 0; i < 20; ++i) {
    GeometryCreator::CreateTree({});
    GeometryCreator::CreateFruit({});
    GeometryCreator::CreateEgg(CreatureType::Red, {});
    GeometryCreator::CreateCreature(CreatureType::Green, {});
  }
  EXPECT_LE(GeometryCreator::SharedTextureCount(), before + 4)
      << "trunk, canopy, apple and red egg at most once each";
  // The shared texture holds exactly what the generator makes.
  auto* r = GeometryCreator::CreateCreature(CreatureType::Red, {})->GetComponent<SpriteRenderer>();
  EXPECT_EQ(r->sprite->texture->pixels(),
            GeometryCreator::CreateCircleTexture(64, Color(1, 0, 0, 1))->pixels());
}

}  // namespace
}  // namespace vd
