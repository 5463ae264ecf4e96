// The seam between the main scene's controller and the screens it shows.
//
// GameScene owns the panel references and their open/close operations; what
// fills the main screen (the world card, the bottom menu, the eight panels,
// the create-world dialog) is built by a screen builder that the screens
// module provides through AddMainSceneScreens. The controller adds the
// builder to its own object on its first frame and asks it for the whole
// screen set at once.
#pragma once

namespace vd {

class GameObject;
class GameScene;

class MainSceneScreens {
 public:
  virtual ~MainSceneScreens() = default;
  // Builds the main canvas, the main screen and the eight panels (hidden),
  // and hands the panel roots and the diamond label to `scene`.
  virtual void CreateAllUI(GameScene& scene) = 0;
  // The main screens are back after a world visit: whatever they show of the
  // live world list is brought up to date.
  virtual void OnMainScreensShown() {}
};

// Adds the screen builder to `host` and returns it; null while the game has
// none, and then the main screen stays empty.
MainSceneScreens* AddMainSceneScreens(GameObject& host);

}  // namespace vd
