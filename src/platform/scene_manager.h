// SceneManager: named scenes built in code.
//
// A scene is a builder function that makes its objects. Loading a scene
// destroys every object that is not persistent (DontDestroyOnLoad), then runs
// the builder; a deferred load happens at the end of the frame that asked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vd {

class SceneManager {
 public:
  using Builder = std::function<void()>;
  static void Register(std::string name, Builder builder);
  // Deferred to the end of the current frame.
  static void LoadScene(std::string_view name);
  // Immediate: for start-up and tests.
  static void LoadSceneNow(std::string_view name);
  static const std::string& activeScene();
  static bool HasScene(std::string_view name);

  // Engine use.
  static void ProcessPendingLoad();
  static void Clear();
};

}  // namespace vd
