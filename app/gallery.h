// The control gallery: one screen showing every UI control in its states,
// Chinese text and emoji included, for screenshots and playtests (--gallery).
#pragma once

namespace vd {

inline constexpr const char* kGallerySceneName = "Gallery";
// Registers the gallery scene with the SceneManager.
void RegisterGalleryScene();

}  // namespace vd
