#include "simulation/geometry_creator.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "platform/sprite_renderer.h"
#include "simulation/creature.h"
#include "simulation/egg.h"
#include "simulation/simulation_context.h"
#include "simulation/tree.h"

namespace vd {
namespace {

std::vector<GeometryCreator::SharedSpriteEntry>& SharedSprites() {
  return SimulationContext::Current().sharedSprites;
}

SpriteRenderer* AddSprite(GameObject* go, std::shared_ptr<Sprite> sprite, int sorting) {
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = std::move(sprite);
  r->sortingOrder = sorting;
  return r;
}

Vector3 Flat(Vector3 p) {
  return {p.x, p.y, 0};
}

}  // namespace

Color GeometryCreator::SpeciesColor(CreatureType type) {
  switch (type) {
    case CreatureType::Red:
      return {1, 0, 0, 1};
    case CreatureType::Green:
      return {0, 1, 0, 1};
    case CreatureType::Yellow:
      return {1, 0.92156863f, 0.015686275f, 1};
  }
  return {1, 1, 1, 1};
}

// ---- Generators

std::shared_ptr<Texture2D> GeometryCreator::CreateCircleTexture(int size, Color color) {
  auto tex = Texture2D::Create(size, size);
  const float a = static_cast<float>(size) / 2;
  const Vector2 centre{a, a};
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float d = Vector2::Distance({static_cast<float>(i), static_cast<float>(j)}, centre);
      tex->SetPixel(i, j, d <= a - 2 ? color : Color::clear());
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
      float v = dx * dx / ((a - 1) * (a - 1)) + dy * dy / ((b - 1) * (b - 1));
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
      float outline = s * 0.4f * (0.8f + 0.3f * Mathf::PerlinNoise(fi * 0.1f, fj * 0.1f));
      if (d <= outline) {
        float n = 0.2f * Mathf::PerlinNoise(fi * 0.05f, fj * 0.05f);
        tex->SetPixel(
            i, j,
            Color(color.r * (0.8f + n), color.g * (0.9f + 0.5f * n), color.b * (0.8f + n), 1));
      } else {
        tex->SetPixel(i, j, Color::clear());
      }
    }
  tex->Apply();
  return tex;
}

float GeometryCreator::GetAppleShape(float ox, float oy, float radius) {
  float v = std::sqrt(ox * ox + oy * oy) / radius;
  if (oy > 0 && std::fabs(ox) < radius * 0.3f) v += std::max(0.0f, 0.3f * oy / radius - 0.1f);
  if (oy < -radius * 0.3f) v *= 0.9f;
  return v;
}

bool GeometryCreator::IsAppleStem(int i, int j, int size) {
  const float s = static_cast<float>(size);
  return Vector2::Distance({static_cast<float>(i), static_cast<float>(j)}, {s / 2, s * 0.85f}) <= 2;
}

Color GeometryCreator::CalculateFruitColor(float ox, float oy, Color base, float radius) {
  float d = std::sqrt(ox * ox + oy * oy);
  float nx = 0, ny = 0;
  if (d > 0.00001f) {
    nx = ox / d;
    ny = oy / d;
  }
  // Light from the upper left: (-3, 5) normalised.
  float facing = std::max(0.0f, nx * -0.5144958f + ny * 0.8574929f);
  float highlight = 0.4f * facing * facing * facing;
  float shade = 1 - 0.3f * d / radius;
  float grain = 0.1f * Mathf::PerlinNoise(ox * 0.1f, oy * 0.1f);
  auto channel = [&](float v) { return Mathf::Clamp01(v * shade + highlight + grain); };
  return {channel(base.r), channel(base.g), channel(base.b), 1};
}

std::shared_ptr<Texture2D> GeometryCreator::CreateAppleTexture(int size, Color baseColor) {
  auto tex = Texture2D::Create(size, size);
  const float s = static_cast<float>(size);
  const float radius = 0.35f * s;
  const float c = s / 2;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float ox = static_cast<float>(i) - c;
      float oy = static_cast<float>(j) - (c - 2);  // the body sits 2 pixels low
      if (GetAppleShape(ox, oy, radius) <= 1)
        tex->SetPixel(i, j, CalculateFruitColor(ox, oy, baseColor, radius));
      else if (IsAppleStem(i, j, size))
        tex->SetPixel(i, j, Color(0.2f, 0.6f, 0.2f, 1));
      else
        tex->SetPixel(i, j, Color::clear());
    }
  tex->Apply();
  return tex;
}

// ---- Shared sprites

std::shared_ptr<Sprite> GeometryCreator::SharedSprite(Shape shape, int width, int height,
                                                      Color color) {
  auto& entries = SharedSprites();
  for (const SharedSpriteEntry& e : entries)
    if (e.shape == shape && e.width == width && e.height == height && e.color == color)
      return e.sprite;
  std::shared_ptr<Texture2D> tex;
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
      ppu = 1;
      break;
  }
  auto sprite = Sprite::Create(tex, {0, 0, tex->width(), tex->height()}, {0.5f, 0.5f}, ppu);
  entries.push_back({shape, width, height, color, sprite});
  return sprite;
}

std::shared_ptr<Sprite> GeometryCreator::SharedPixelSprite(Color color) {
  return SharedSprite(Shape::Pixel, 1, 1, color);
}

size_t GeometryCreator::SharedTextureCount() {
  return SharedSprites().size();
}

// ---- Factories

GameObject* GeometryCreator::CreateCreature(CreatureType type, Vector3 position) {
  GameObject* go = GameObject::Create(fmt::format("{0}Creature", ToString(type)));
  go->SetTag(std::string(ToString(type)));
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({0.4f, 0.4f, 0.4f});
  AddSprite(go, SharedSprite(Shape::Circle, 64, 64, SpeciesColor(type)), 2);
  auto* creature = go->AddComponent<Creature>();
  creature->creatureType = type;
  creature->Initialize();
  return go;
}

GameObject* GeometryCreator::CreateEgg(CreatureType type, Vector3 position) {
  GameObject* go = GameObject::Create(fmt::format("{0}Egg", ToString(type)));
  go->SetTag("Egg");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({0.3f, 0.4f, 1});
  AddSprite(go, SharedSprite(Shape::Ellipse, 32, 40, SpeciesColor(type)), 1);
  go->AddComponent<Egg>()->eggType = type;
  return go;
}

GameObject* GeometryCreator::CreateTree(Vector3 position) {
  GameObject* go = GameObject::Create("Tree");
  go->SetTag("Tree");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({1.08f, 1.08f, 1.08f});
  GameObject* trunk = GameObject::Create("Trunk");
  trunk->transform().SetParent(&go->transform(), false);
  trunk->transform().SetLocalPosition({0, -0.2f, 0});
  AddSprite(trunk, SharedSprite(Shape::Rectangle, 12, 30, Color(0.45f, 0.25f, 0.1f, 1)), 0);
  GameObject* leaves = GameObject::Create("Leaves");
  leaves->transform().SetParent(&go->transform(), false);
  leaves->transform().SetLocalPosition({0, 0.05f, 0});
  AddSprite(leaves, SharedSprite(Shape::Canopy, 48, 48, Color(0.2f, 0.7f, 0.2f, 1)), 0);
  go->AddComponent<Tree>();
  return go;
}

GameObject* GeometryCreator::CreateFruit(Vector3 position) {
  GameObject* go = GameObject::Create("Fruit");
  go->SetTag("Fruit");
  go->transform().SetPosition(Flat(position));
  go->transform().SetLocalScale({0.45f, 0.45f, 0.45f});
  AddSprite(go, SharedSprite(Shape::Apple, 28, 28, Color(0.9f, 0.2f, 0.2f, 1)), 1);
  return go;
}

}  // namespace vd
