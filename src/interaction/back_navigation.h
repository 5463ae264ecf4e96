// BackNavigation: the one answer to Escape and to a phone's back key, the
// same on every screen, in this order:
//   1. the topmost open panel or dialog closes (its own close control is
//      pressed, so back does what its "×" or "取消" does);
//   2. otherwise a selected creature is let go;
//   3. otherwise the game quits, with the world being played and the account
//      written first.
// A panel that has no way out (the game-over cover) is passed over.
//
// The camera controller calls it for Escape, in a world and on the main
// screens alike; a platform back key calls HandleBack() directly (or arrives
// as Escape).
#pragma once

namespace vd::BackNavigation {

enum class Step { ClosedPanel, Deselected, Quit };

Step HandleBack();

}  // namespace vd::BackNavigation
