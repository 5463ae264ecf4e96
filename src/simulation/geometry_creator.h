// GeometryCreator: the factories that build every creature, egg, tree and
// fruit, and the generators of their textures.
//
// Generators compute a fresh texture pixel by pixel (pixel (0, 0) is the
// bottom-left corner; outside a shape pixels are fully transparent). The
// factories do not call them for every object: a texture is a pure function
// of its kind, size and colour, so each distinct one is computed once and its
// sprite shared by every object that shows it. The pool still keeps eaten
// fruit and eggs for reuse.
#pragma once

#include <memory>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/texture.h"
#include "simulation/game_enums.h"

namespace vd {

class GeometryCreator {
 public:
  static constexpr float kPixelsPerUnit = 100;
  // A creature's sprite is a circle this many pixels across.
  static constexpr int kCreatureTextureSize = 64;

  // The scale each kind of object is built with; the pool puts fruit and
  // eggs back to it when it hands them out again, and a fruit's hop ends on it.
  static constexpr float kCreatureScale = 0.4f;
  static constexpr Vector3 kEggScale{0.3f, 0.4f, 1};
  static constexpr float kTreeScale = 1.08f;
  static constexpr float kFruitScale = 0.45f;

  // Named "{species}Creature", tagged by species, scale 0.4, initialised and
  // registered.
  static GameObject* CreateCreature(CreatureType type, Vector3 position);
  // Named "{species}Egg", tagged "Egg", scale (0.3, 0.4, 1).
  static GameObject* CreateEgg(CreatureType type, Vector3 position);
  // Named and tagged "Tree", scale 1.08, with the children "Trunk" and "Leaves".
  static GameObject* CreateTree(Vector3 position);
  // Named and tagged "Fruit", scale 0.45.
  static GameObject* CreateFruit(Vector3 position);

  // The species table's colour; white for a value outside the enumeration.
  static Color SpeciesColor(CreatureType type);

  // Generators.
  static std::shared_ptr<Texture2D> CreateCircleTexture(int size, Color color);
  static std::shared_ptr<Texture2D> CreateEllipseTexture(int width, int height, Color color);
  static std::shared_ptr<Texture2D> CreateRectangleTexture(int width, int height, Color color);
  static std::shared_ptr<Texture2D> CreateTreeCanopyTexture(int size, Color color);
  static std::shared_ptr<Texture2D> CreateAppleTexture(int size, Color baseColor);
  static float GetAppleShape(float ox, float oy, float radius);
  static bool IsAppleStem(int i, int j, int size);
  static Color CalculateFruitColor(float ox, float oy, Color baseColor, float radius);

  // The shared sprites the factories use (computed on first use).
  enum class Shape { Circle, Ellipse, Rectangle, Canopy, Apple, Pixel };
  static std::shared_ptr<Sprite> SharedSprite(Shape shape, int width, int height, Color color);
  // A one-pixel texture shown at one world unit per pixel (the border lines).
  static std::shared_ptr<Sprite> SharedPixelSprite(Color color);
  // Distinct textures computed so far.
  static size_t SharedTextureCount();

  // One shared sprite and what it was made for; the list is kept in the
  // simulation context.
  struct SharedSpriteEntry {
    Shape shape;
    int width, height;
    Color color;
    std::shared_ptr<Sprite> sprite;
  };
};

}  // namespace vd
