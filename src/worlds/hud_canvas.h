// The HUD canvas of a running world: the root object "GameCanvas" that the
// in-world HUD (GameUI) builds and every in-world overlay is put on (toasts,
// the creature bars and panels, the shop, missions, events, the tutorial, the
// game-over screen). Its name is the interface between them, so they all
// reach it here.
#pragma once

#include "platform/game_object.h"

namespace vd::HudCanvas {

inline constexpr const char* kName = "GameCanvas";

// The HUD canvas's object, or null while no HUD is up.
inline GameObject* Find() { return GameObject::Find(kName); }

}  // namespace vd::HudCanvas
