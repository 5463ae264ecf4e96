// GameOverScreen: what the player sees once every creature has died.
//
// A dark cover over the whole screen, the game-over text and one button back
// to the main menu. It goes on the HUD's canvas ("GameCanvas") while the HUD
// is up, else on a canvas of its own, "GameOverCanvas", drawn above the
// world's other screens. The button restores normal time, leaves the world
// through the HUD (WorldExitSource; skipped when nothing provides it) and
// removes the canvas the screen was built on.
//
// At most one screen shows at a time: asking again while one is up (an empty
// registry ends the game at every further unregistration) builds nothing.
#pragma once

namespace vd {

class GameObject;

namespace GameOverScreen {

inline constexpr const char* kText =
    "游戏结束\n所有生物都已灭绝\n\n重新进入此世界将完全重置\n（包括DNA投资）";
inline constexpr const char* kButtonLabel = "返回主菜单";

// Builds the screen and returns the canvas object it lies on (the one that
// already shows it, when it is up).
GameObject* Show();
// True while a game-over screen is up.
bool IsShowing();

}  // namespace GameOverScreen
}  // namespace vd
