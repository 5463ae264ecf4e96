// EventOverlay: what the player sees of the random events, on the HUD
// canvas "GameCanvas": a sliding banner at every event start and the status
// bar at the top centre while an event lasts (just below a selected
// creature's status strip, which takes the top centre too, while that is
// shown).
//
// It sits on the event system's object, after the system, so in every frame
// it sees the system's state of that frame. The status bar ("EventStatus":
// the event's name in its type's colour over a time bar draining from the
// right) is built on the first frame and hidden; it shows exactly while an
// event is active. A banner is made whenever the system's count of started
// events grows, so an event drawn twice in a row is announced twice. Labels
// and colours are assigned only when they change. Without a HUD canvas
// nothing is built and the events still run.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/ui/ui_types.h"
#include "progression/game_event_system.h"

namespace vd {

class GameObject;
class Image;
class RectTransform;
class Text;

class EventOverlay : public Component {
 public:
  Ref<GameObject> eventStatusPanel;
  Ref<Text> eventNameText;
  Ref<RectTransform> eventTimeFill;

  static Color BannerColor(EcoEventType type);
  static Color StatusTextColor(EcoEventType type);
  // The banner of `e` on the HUD canvas; null without one.
  static GameObject* CreateEventBanner(const GameEventSystem::GameEvent& e);

  void Start() override;
  void Update() override;

 private:
  void CreateStatusBar();
  void UpdateStatusBar(const GameEventSystem& events);

  uint64_t bannersShown_ = 0;
};

}  // namespace vd
