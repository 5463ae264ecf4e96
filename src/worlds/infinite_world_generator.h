// InfiniteWorldGenerator: creatures and trees around the camera by zoom
// level, while no creature registry exists (on the main screens after a
// world was left; the main screen's opaque background covers them).
//
// Its first world: when no registry exists on its first frame (the camera
// controller started on the main screens, before any world), it makes the
// registry "CreatureManager" itself, fills the camera's level and spawns a
// small population through the registry (initialCreatureCount / 3 of each
// species, at least 1, and initialTreeCount trees), which then lives on
// behind the main screens. While that registry exists it stands by, as
// during a world; the world the player enters takes the registry over and
// starts its own population in it. Such a population dying out is nobody's
// game over (no world is running).
//
// Four zoom levels (by orthographic size: 0.01-0.1, 0.1-1, 1-10, 10-100,
// the lower level winning at a shared bound) each keep a list of objects
// around the camera: 1, 5, 10 and 20 of them within 2, 5, 20 and 100 units.
// Levels 0 and 1 hold creatures, 2 and 3 trees; level 1 always shows, the
// camera's own level shows, the others hide. At most every 0.5 s of scaled
// time, after a move of more than half the view or a size change above
// 0.1, the camera's level drops what lies beyond 1.5 radii and fills up
// again. Positions come from the camera state (x, y and size, rounded), so
// the same camera state gives the same surroundings; species from a stream
// seeded with 12345.
//
// The objects are scenery, not a population: their creature and tree
// components are switched off, so they neither move, breed, lay eggs nor
// grow fruit, and their number is bounded by the level caps however long
// the camera pans. They are the generator's own: the moment a registry
// exists (a world is entered) they are all destroyed, so no world and no
// save ever sees them. The camera controller creates the generator the
// first time it starts; it stays in the scene.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"

namespace vd {

class Camera;
class CreatureManager;
class GameObject;

class InfiniteWorldGenerator : public Component {
 public:
  struct ZoomLevel {
    float minZoom, maxZoom;
    float objectDensity;
    float spawnRadius;
    const char* description;
  };
  static constexpr std::array<ZoomLevel, 4> zoomLevels{{
      {0.01f, 0.1f, 0.1f, 2, "微观级别"},
      {0.1f, 1, 0.5f, 5, "正常级别"},
      {1, 10, 1, 20, "宏观级别"},
      {10, 100, 2, 100, "超宏观级别"},
  }};
  static constexpr int kAlwaysShownLevel = 1;

  int initialCreatureCount = 10;
  int initialTreeCount = 5;
  int maxObjectsPerLevel = 50;
  float updateInterval = 0.5f;
  std::array<std::vector<Ref<GameObject>>, 4> levelObjects;
  Vector3 lastCameraPosition;
  float lastCameraZoom = 0;
  double lastUpdateTime = 0;
  Ref<Camera> mainCamera;

  static int LevelIndexOf(float size);
  static int TargetCount(int level, int cap);
  // Half the width and height objects are kept inside.
  static Vector2 WorldHalfExtents();
  // The seed of the positions for a camera state.
  static int64_t PositionSeed(Vector3 camera, float size);

  void UpdateWorld(Vector3 camera, float size);
  void UpdateLevel(int level, Vector3 camera, float size);
  void SetLevelActive(int level, bool active);
  // Destroys every generated object (a world is entered); the registry it
  // made, if any, is no longer counted as its own.
  void RemoveAll();
  // The creatures of each species its first world starts with.
  static int InitialCountPerSpecies(int initialCreatureCount);
  // The registry it made for its first world, while it exists.
  CreatureManager* ownRegistry() const;
  size_t ObjectCount() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  GameObject* MakeObject(int level, Vector3 at, Vector2 half);
  void StartFirstWorld();
  RandomStream worldRandom_{12345};
  Ref<CreatureManager> ownRegistry_;
  bool started_ = false;
};

}  // namespace vd
