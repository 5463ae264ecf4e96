// "色觉辅助": species told apart by shape as well as colour. With the setting
// on, every living creature and every egg carries a dark mark over its
// sprite: red a small triangle, yellow a ring, green none. With it off (the
// default) nothing is added and every pixel is as before.
//
// The setting is kept in the stored settings under kSettingKey. The marks
// are sprites of their own, kept over their creature or egg each frame by
// SpeciesMarkLayer (one per world visit, made by the HUD), so they follow at
// every zoom with the sprites they mark.
#pragma once

#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/texture.h"
#include "simulation/game_enums.h"

namespace vd {

class Image;
class SpriteRenderer;

namespace ColorVisionAid {
inline constexpr const char* kSettingKey = "ColorVisionAid";
inline constexpr const char* kRowName = "色觉辅助";
bool Enabled();
// Stores the setting and writes the settings file.
void SetEnabled(bool on);
// The species' mark (shared, made once); null for a species without one.
std::shared_ptr<Sprite> MarkSprite(CreatureType type);
// For the screens that show a species by a patch of its colour: a "Mark"
// image over `swatch`, filling it, with `type`'s mark, shown only while the
// setting is on (ShowMark keeps it so). Null for a species without a mark.
Image* AddSwatchMark(GameObject* swatch, CreatureType type);
// Shows or hides a swatch mark by the setting; `type` changes its mark
// (hidden for a species without one).
void ShowMark(Image* mark, CreatureType type);
}  // namespace ColorVisionAid

class SpeciesMarkLayer : public Component {
 public:
  void LateUpdate() override;
  void OnDestroy() override;
  // Marks shown after the last update (for tests).
  int shownMarks() const { return shown_; }

 private:
  void Place(size_t& used, const GameObject& target, CreatureType type, float size);
  std::vector<Ref<SpriteRenderer>> marks_;
  int shown_ = 0;
};

}  // namespace vd
