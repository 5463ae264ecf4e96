/*
 * Paints the game's textures in code and assembles creatures, eggs, trees and fruit around them. A
 * factory asks SharedSprite() for its picture; that searches the list in the simulation context
 * and runs a generator only when no entry matches. The factory then places the object at z 0,
 * scales it, attaches the sprite and adds the behaviour component, if the kind has one. The
 * generators keep no state, which is what makes sharing their results possible.
 */
#include "simulation/geometry_creator.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "platform/sprite_renderer.h"
#include "simulation/creature.h"
#include "simulation/egg.h"
#include "simulation/simulation_context.h"
#include "simulation/species.h"
#include "simulation/tree.h"

namespace vd {
namespace {

// What each factory shows: texture sizes in pixels, colours, sorting orders
// (higher drawn on top) and where a tree's parts sit on it.
constexpr int kCreatureTextureSize = GeometryCreator::kCreatureTextureSize;
constexpr int kEggTextureWidth = 32;
constexpr int kEggTextureHeight = 40;
constexpr int kTrunkTextureWidth = 12;
constexpr int kTrunkTextureHeight = 30;
constexpr int kCanopyTextureSize = 48;
constexpr int kAppleTextureSize = 28;
constexpr Color kTrunkColor{0.45f, 0.25f, 0.1f, 1};
constexpr Color kLeavesColor{0.2f, 0.7f, 0.2f, 1};
constexpr Color kFruitColor{0.9f, 0.2f, 0.2f, 1};
constexpr Vector3 kTrunkPosition{0, -0.2f, 0};
constexpr Vector3 kLeavesPosition{0, 0.05f, 0};
constexpr int kCreatureSorting = 2;
constexpr int kEggSorting = 1;
constexpr int kTreeSorting = 0;
// Above kTreeSorting, so fruit shows in front of the canopy it overlaps.
constexpr int kFruitSorting = 1;

// Circle and ellipse: a circle keeps 2 pixels off its texture's edge, an
// ellipse 1.
constexpr float kCircleInset = 2;
constexpr float kEllipseInset = 1;

// Canopy: a ragged outline around kCanopyRadius of the size (between
// kCanopyBase and kCanopyBase + kCanopyRagged of it, by noise sampled every
// 1 / kCanopyOutlineFrequency pixels), shaded by finer noise.
constexpr float kCanopyRadius = 0.4f;
constexpr float kCanopyBase = 0.8f;
constexpr float kCanopyRagged = 0.3f;
constexpr float kCanopyOutlineFrequency = 0.1f;
constexpr float kCanopyShadeFrequency = 0.05f;
constexpr float kCanopyShade = 0.2f;
constexpr float kCanopyRedBlueBase = 0.8f;
constexpr float kCanopyGreenBase = 0.9f;
constexpr float kCanopyGreenShade = 0.5f;

// Apple: a body of radius kAppleRadius of the size sitting kAppleDrop pixels
// below the centre, pinched at the top (within kApplePinchWidth of the radius
// of the axis) and widened below kAppleBottom of the radius; a stem of radius
// kStemRadius pixels at kStemHeight of the size.
constexpr float kAppleRadius = 0.35f;
constexpr float kAppleDrop = 2;
constexpr float kApplePinchWidth = 0.3f;
constexpr float kApplePinch = 0.3f;
constexpr float kApplePinchStart = 0.1f;
constexpr float kAppleBottom = 0.3f;
constexpr float kAppleWiden = 0.9f;
constexpr float kStemHeight = 0.85f;
constexpr float kStemRadius = 2;
constexpr Color kStemColor{0.2f, 0.6f, 0.2f, 1};

// Fruit shading: light from the upper left ((-3, 5) normalised), a highlight
// of up to kHighlight, darkening by kShade towards the rim, and a grain of
// noise sampled every 1 / kGrainFrequency pixels.
constexpr float kLightX = -0.5144958f;
constexpr float kLightY = 0.8574929f;
constexpr float kHighlight = 0.4f;
constexpr float kShade = 0.3f;
constexpr float kGrain = 0.1f;
constexpr float kGrainFrequency = 0.1f;
// Below this distance from the centre a direction can't be computed without dividing by almost
// zero.
constexpr float kMinNormalLength = 0.00001f;

// The list belongs to the current context, so sprites are shared within one context and not
// between two.
std::vector<GeometryCreator::SharedSpriteEntry>& SharedSprites() {
  return SimulationContext::Current().sharedSprites;
}

SpriteRenderer* AddSprite(GameObject* go, std::shared_ptr<Sprite> sprite, int sorting) {
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->sortingOrder = sorting;
  return r;
}

// Drops any depth in the requested position: drawing order comes from the sorting orders, and all
// objects lie in one plane.
Vector3 Flat(Vector3 p) {
  return {p.x, p.y, 0};
}

}  // namespace

Color GeometryCreator::SpeciesColor(CreatureType type) {
  return Species(type).color;
}

// ---- Generators

std::shared_ptr<Texture2D> GeometryCreator::CreateCircleTexture(int size, Color color) {
  auto tex = Texture2D::Create(size, size);
  // For size 64 the centre is (32, 32) and the radius kept is 30: pixel (2, 32) lies at distance
  // 30 and is coloured, pixel (1, 32) at 31 is clear.
  const float a = static_cast<float>(size) / 2;
  const Vector2 centre{a, a};
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float d = Vector2::Distance({static_cast<float>(i), static_cast<float>(j)}, centre);
      tex->SetPixel(i, j, d <= a - kCircleInset ? color : Color::clear());
    }
  tex->Apply();
  return tex;
}

std::shared_ptr<Texture2D> GeometryCreator::CreateEllipseTexture(int width, int height,
                                                                 Color color) {
  auto tex = Texture2D::Create(width, height);
  const float a = static_cast<float>(width) / 2, b = static_cast<float>(height) / 2;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      float dx = static_cast<float>(i) - a, dy = static_cast<float>(j) - b;
      // Both sides must be longer than 2 pixels, or a half-axis becomes zero. For 32 by 40 the
      // half-axes are 15 and 19: pixel (1, 20) gives 225 / 225 = 1 and is coloured, pixel (0, 20)
      // gives 256 / 225 and is clear.
      const float ra = a - kEllipseInset, rb = b - kEllipseInset;
      float v = dx * dx / (ra * ra) + dy * dy / (rb * rb);
      tex->SetPixel(i, j, v <= 1 ? color : Color::clear());
    }
  tex->Apply();
  return tex;
}

std::shared_ptr<Texture2D> GeometryCreator::CreateRectangleTexture(int width, int height,
                                                                   Color color) {
  auto tex = Texture2D::Create(width, height);
  tex->Fill(color);
  tex->Apply();
  return tex;
}

std::shared_ptr<Texture2D> GeometryCreator::CreateTreeCanopyTexture(int size, Color color) {
  auto tex = Texture2D::Create(size, size);
  const float s = static_cast<float>(size);
  const Vector2 centre{s / 2, s / 2};
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      float d = Vector2::Distance({fi, fj}, centre);
      // The limit varies with the pixel's own position, which makes the edge ragged. For size 48
      // it runs from 15.36 pixels at noise 0 to 21.12 at noise 1, still short of the 24 pixels to
      // the texture's edge.
      float outline =
          s * kCanopyRadius *
          (kCanopyBase + kCanopyRagged * Mathf::PerlinNoise(fi * kCanopyOutlineFrequency,
                                                            fj * kCanopyOutlineFrequency));
      if (d <= outline) {
        // With noise from 0 to 1, n runs from 0 to 0.2. Red and blue are then scaled by 0.8 to 1.0
        // and green by 0.9 to 1.0, so the shading only darkens the given colour and shifts it
        // slightly towards green.
        float n = kCanopyShade *
                  Mathf::PerlinNoise(fi * kCanopyShadeFrequency, fj * kCanopyShadeFrequency);
        tex->SetPixel(i, j,
                      Color(color.r * (kCanopyRedBlueBase + n),
                            color.g * (kCanopyGreenBase + kCanopyGreenShade * n),
                            color.b * (kCanopyRedBlueBase + n), 1));
      } else {
        tex->SetPixel(i, j, Color::clear());
      }
    }
  tex->Apply();
  return tex;
}

// Gives a distance measure in which 1 is the outline: up to 1 is inside the apple. Offsets are
// from the body's centre, with y upwards, and radius must not be zero.
float GeometryCreator::GetAppleShape(float ox, float oy, float radius) {
  float v = std::sqrt(ox * ox + oy * oy) / radius;
  // Adding to the measure pushes points outside, which cuts the dent. It starts at a third of the
  // radius above the centre, where 0.3 * oy / radius passes 0.1. With radius 9.8, the point (0, 9)
  // gives 0.918 + 0.176 = 1.094 and falls outside.
  if (oy > 0 && std::fabs(ox) < radius * kApplePinchWidth)
    v += std::max(0.0f, kApplePinch * oy / radius - kApplePinchStart);
  // Shrinking the measure lets the lower part reach further, to radius / 0.9. With radius 9.8, the
  // point (0, -10) gives 1.02 * 0.9 = 0.918 and stays inside.
  if (oy < -radius * kAppleBottom) v *= kAppleWiden;
  return v;
}

// Works in texture pixels, not in offsets from the body. For size 28 the stem's centre is (14,
// 23.8), so in column 14 it covers rows 22 to 25.
bool GeometryCreator::IsAppleStem(int i, int j, int size) {
  const float s = static_cast<float>(size);
  return Vector2::Distance({static_cast<float>(i), static_cast<float>(j)},
                           {s / 2, s * kStemHeight}) <= kStemRadius;
}

Color GeometryCreator::CalculateFruitColor(float ox, float oy, Color base, float radius) {
  float d = std::sqrt(ox * ox + oy * oy);
  // At the very centre the direction stays zero, so no highlight falls there.
  float nx = 0, ny = 0;
  if (d > kMinNormalLength) {
    nx = ox / d;
    ny = oy / d;
  }
  // The cosine of the angle between the pixel's direction and the light; the side turned away is
  // cut to 0. Cubing it below narrows the highlight.
  float facing = std::max(0.0f, nx * kLightX + ny * kLightY);
  float highlight = kHighlight * facing * facing * facing;
  float shade = 1 - kShade * d / radius;
  float grain = kGrain * Mathf::PerlinNoise(ox * kGrainFrequency, oy * kGrainFrequency);
  // Shade scales the base colour, while highlight and grain are added equally to each channel and
  // so pull it towards white. On the rim facing the light, a channel of 0.9 gives 0.9 * 0.7 + 0.4
  // = 1.03 before grain, hence the clamp.
  auto channel = [&](float v) { return Mathf::Clamp01(v * shade + highlight + grain); };
  return {channel(base.r), channel(base.g), channel(base.b), 1};
}

std::shared_ptr<Texture2D> GeometryCreator::CreateAppleTexture(int size, Color baseColor) {
  auto tex = Texture2D::Create(size, size);
  const float s = static_cast<float>(size);
  const float radius = kAppleRadius * s;
  const float c = s / 2;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float ox = static_cast<float>(i) - c;
      // Measured from the lowered body centre: for size 28 that is row 12 instead of 14, which
      // leaves room for the stem above.
      float oy = static_cast<float>(j) - (c - kAppleDrop);
      // The body is tested first, so the stem shows only where the body does not cover it.
      if (GetAppleShape(ox, oy, radius) <= 1)
        tex->SetPixel(i, j, CalculateFruitColor(ox, oy, baseColor, radius));
      else if (IsAppleStem(i, j, size))
        tex->SetPixel(i, j, kStemColor);
      else
        tex->SetPixel(i, j, Color::clear());
    }
  tex->Apply();
  return tex;
}

// ---- Shared sprites

std::shared_ptr<Sprite> GeometryCreator::SharedSprite(Shape shape, int width, int height,
                                                      Color color) {
  // A linear search is enough for the few distinct pictures. Every part of the key must match
  // exactly, even a height the shape ignores, so callers should pass the same values for the same
  // picture.
  auto& entries = SharedSprites();
  for (const SharedSpriteEntry& e : entries)
    if (e.shape == shape && e.width == width && e.height == height && e.color == color)
      return e.sprite;
  std::shared_ptr<Texture2D> tex;
  // At 100 pixels per unit the 64-pixel creature texture is 0.64 units wide, or 0.256 after the
  // creature's scale of 0.4.
  float ppu = kPixelsPerUnit;
  switch (shape) {
    case Shape::Circle:
      tex = CreateCircleTexture(width, color);
      break;
    case Shape::Ellipse:
      tex = CreateEllipseTexture(width, height, color);
      break;
    case Shape::Rectangle:
      tex = CreateRectangleTexture(width, height, color);
      break;
    case Shape::Canopy:
      tex = CreateTreeCanopyTexture(width, color);
      break;
    case Shape::Apple:
      tex = CreateAppleTexture(width, color);
      break;
    case Shape::Pixel:
      tex = CreateRectangleTexture(1, 1, color);
      // One pixel fills a whole world unit, so an object's scale is directly its size in units.
      ppu = 1;
      break;
  }
  // The pivot is the texture's middle, so positions and scaling refer to the centre of the
  // picture.
  auto sprite = Sprite::Create(tex, {0, 0, tex->width(), tex->height()}, {0.5f, 0.5f}, ppu);
  // The entry shares ownership, so the sprite survives the last object that shows it.
  entries.push_back({shape, width, height, color, sprite});
  return sprite;
}

std::shared_ptr<Sprite> GeometryCreator::SharedPixelSprite(Color color) {
  return SharedSprite(Shape::Pixel, 1, 1, color);
}

// Each entry was added together with one new texture, so the length of the list is the count.
size_t GeometryCreator::SharedTextureCount() {
  return SharedSprites().size();
}

// ---- Factories

GameObject* GeometryCreator::CreateCreature(CreatureType type, Vector3 position) {
  const std::string name = ToString(type);
  GameObject* go = GameObject::Create(fmt::format("{0}Creature", name));
  go->SetTag(name);
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({kCreatureScale, kCreatureScale, kCreatureScale});
  AddSprite(
      go,
      SharedSprite(Shape::Circle, kCreatureTextureSize, kCreatureTextureSize, SpeciesColor(type)),
      kCreatureSorting);
  auto* creature = go->AddComponent<Creature>();
  // Set before Initialize(), so that call already sees the right species and not the component's
  // default.
  creature->creatureType = type;
  creature->Initialize();
  return go;
}

GameObject* GeometryCreator::CreateEgg(CreatureType type, Vector3 position) {
  GameObject* go = GameObject::Create(fmt::format("{0}Egg", ToString(type)));
  go->SetTag("Egg");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale(kEggScale);
  AddSprite(go,
            SharedSprite(Shape::Ellipse, kEggTextureWidth, kEggTextureHeight, SpeciesColor(type)),
            kEggSorting);
  // The type is assigned after the component is added; unlike a creature, an egg gets no
  // Initialize() call here.
  go->AddComponent<Egg>()->eggType = type;
  return go;
}

GameObject* GeometryCreator::CreateTree(Vector3 position) {
  GameObject* go = GameObject::Create("Tree");
  go->SetTag("Tree");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({kTreeScale, kTreeScale, kTreeScale});
  GameObject* trunk = GameObject::Create("Trunk");
  // The parts are parented without keeping their world placement, so the tree's position and scale
  // apply to them. Their offsets grow with it: the trunk sits 0.2 * 1.08 = 0.216 units below the
  // tree's origin.
  trunk->transform().SetParent(&go->transform(), false);
  trunk->transform().SetLocalPosition(kTrunkPosition);
  AddSprite(trunk,
            SharedSprite(Shape::Rectangle, kTrunkTextureWidth, kTrunkTextureHeight, kTrunkColor),
            kTreeSorting);
  GameObject* leaves = GameObject::Create("Leaves");
  leaves->transform().SetParent(&go->transform(), false);
  // In the tree's own units the trunk spans -0.35 to -0.05 in height and the canopy texture starts
  // at -0.19, so the two overlap and leave no gap.
  leaves->transform().SetLocalPosition(kLeavesPosition);
  AddSprite(leaves,
            SharedSprite(Shape::Canopy, kCanopyTextureSize, kCanopyTextureSize, kLeavesColor),
            kTreeSorting);
  // Added last, when both children are already in place.
  go->AddComponent<Tree>();
  return go;
}

GameObject* GeometryCreator::CreateFruit(Vector3 position) {
  GameObject* go = GameObject::Create("Fruit");
  go->SetTag("Fruit");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({kFruitScale, kFruitScale, kFruitScale});
  AddSprite(go, SharedSprite(Shape::Apple, kAppleTextureSize, kAppleTextureSize, kFruitColor),
            kFruitSorting);
  // A fruit gets no behaviour component here, only its tag and sprite.
  return go;
}

}  // namespace vd
