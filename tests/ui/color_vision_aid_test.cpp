// "色觉辅助": the stored setting, and the species marks over creatures and
// eggs, drawn only while it is on.
#include "ui_common/color_vision_aid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/camera.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/settings.h"
#include "platform/sprite_renderer.h"
#include "simulation/egg.h"
#include "simulation/object_pool.h"
#include "../simulation/sim_fixture.h"

namespace vd {
namespace {

class ColorVisionAidTest : public test::SimTest {
 protected:
  // Creatures 2 red, 3 green, 4 yellow, and an egg of each species, all in
  // view of a camera framing the 12 x 8 world.
  void MakeWorldWithEggs() {
    Random::InitState(5);
    MakeWorld(12, 8);
    MakeRegistry()->SpawnInitialCreatures(2, 3, 4, 0);
    for (CreatureType t : kAllCreatureTypes)
      ObjectPool::GetOrCreate()->GetEgg(t, {static_cast<float>(t) * 2 - 2, -3, 0});
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 5;
  }
  static int ActiveMarks() {
    int n = 0;
    for (SpriteRenderer* r : FindObjectsOfType<SpriteRenderer>())
      if (r->gameObject()->name() == "SpeciesMark" && r->gameObject()->activeInHierarchy()) ++n;
    return n;
  }
};

TEST_F(ColorVisionAidTest, TheSettingIsOffUntilSetAndIsReadBackAfterARestart) {
  EXPECT_FALSE(ColorVisionAid::Enabled());
  for (bool on : {true, false, true}) {
    ColorVisionAid::SetEnabled(on);
    Settings::Reload();  // as the next launch reads the file
    EXPECT_EQ(ColorVisionAid::Enabled(), on);
    EXPECT_EQ(Settings::GetInt(ColorVisionAid::kSettingKey, -1), on ? 1 : 0);
  }
}

TEST_F(ColorVisionAidTest, RedAndYellowCreaturesAndEggsCarryTheirMarkOnlyWhileItIsOn) {
  MakeWorldWithEggs();
  auto* layer = GameObject::Create("SpeciesMarks")->AddComponent<SpeciesMarkLayer>();
  Frames(1);
  EXPECT_EQ(layer->shownMarks(), 0);
  EXPECT_EQ(ActiveMarks(), 0);

  ColorVisionAid::SetEnabled(true);
  // Eggs are found through the object cache, whose snapshots are at most
  // half a second old.
  Seconds(0.6);
  // 2 red and 4 yellow creatures, a red and a yellow egg; green has none.
  EXPECT_EQ(layer->shownMarks(), 8);
  EXPECT_EQ(ActiveMarks(), 8);
  const auto triangle = ColorVisionAid::MarkSprite(CreatureType::Red);
  const auto ring = ColorVisionAid::MarkSprite(CreatureType::Yellow);
  EXPECT_EQ(ColorVisionAid::MarkSprite(CreatureType::Green), nullptr);
  int triangles = 0, rings = 0;
  for (SpriteRenderer* r : FindObjectsOfType<SpriteRenderer>()) {
    if (r->gameObject()->name() != "SpeciesMark" || !r->gameObject()->activeInHierarchy()) continue;
    triangles += r->sprite == triangle;
    rings += r->sprite == ring;
    EXPECT_GT(r->sortingOrder, 2);  // over creatures and eggs
  }
  EXPECT_EQ(triangles, 3);
  EXPECT_EQ(rings, 5);
  // A mark sits on its creature and follows it.
  Creature* red = nullptr;
  for (const Ref<Creature>& c : CreatureManager::Instance()->allCreatures())
    if (c.Get() && c->creatureType == CreatureType::Red) red = c.Get();
  ASSERT_NE(red, nullptr);
  red->transform().SetPosition({4.5f, 3.5f, 0});
  Frames(1);
  bool onIt = false;
  for (SpriteRenderer* r : FindObjectsOfType<SpriteRenderer>())
    if (r->gameObject()->name() == "SpeciesMark" && r->gameObject()->activeInHierarchy())
      onIt |= (r->transform().position() - red->transform().position()).magnitude() < 0.2f;
  EXPECT_TRUE(onIt);

  ColorVisionAid::SetEnabled(false);
  Frames(1);
  EXPECT_EQ(layer->shownMarks(), 0);
  EXPECT_EQ(ActiveMarks(), 0);
}

TEST_F(ColorVisionAidTest, AnEggCarriesItsMarkFromTheFrameItIsLaidToTheFrameItIsGone) {
  MakeWorldWithEggs();
  auto* layer = GameObject::Create("SpeciesMarks")->AddComponent<SpeciesMarkLayer>();
  ColorVisionAid::SetEnabled(true);
  Seconds(1);  // the object cache's snapshots are taken; the next is due in half a second
  const int before = layer->shownMarks();
  ASSERT_EQ(before, 8);
  Creature* yellow = nullptr;
  for (const Ref<Creature>& c : CreatureManager::Instance()->allCreatures())
    if (c.Get() && c->creatureType == CreatureType::Yellow) yellow = c.Get();
  ASSERT_NE(yellow, nullptr);
  std::vector<Egg*> eggsBefore = FindObjectsOfType<Egg>();
  // Laid inside a frame's update, as a creature lays it: the frame that
  // first draws the egg draws its ring.
  struct Laying final : Component {
    Ref<Creature> parent;
    void Update() override {
      if (Creature* c = parent.Get()) c->LayEgg();
      parent.Reset();
    }
  };
  GameObject::Create("Laying")->AddComponent<Laying>()->parent = yellow;
  Frames(1);
  GameObject* egg = nullptr;
  for (Egg* e : FindObjectsOfType<Egg>())
    if (std::find(eggsBefore.begin(), eggsBefore.end(), e) == eggsBefore.end() &&
        e->gameObject()->activeInHierarchy())
      egg = e->gameObject();
  ASSERT_NE(egg, nullptr);
  auto ringsAt = [](Vector3 p) {
    int n = 0;
    const auto ring = ColorVisionAid::MarkSprite(CreatureType::Yellow);
    for (SpriteRenderer* r : FindObjectsOfType<SpriteRenderer>())
      n += r->gameObject()->name() == "SpeciesMark" && r->gameObject()->activeInHierarchy() &&
           r->sprite == ring && (r->transform().position() - p).magnitude() < 1e-3f;
    return n;
  };
  EXPECT_EQ(layer->shownMarks(), before + 1);
  EXPECT_EQ(ringsAt(egg->transform().position()), 1) << "one ring, over the new egg";
  // Eaten a frame later: the pool takes it back, and its ring goes with it.
  const Vector3 where = egg->transform().position();
  ObjectPool::GetOrCreate()->ReturnEgg(egg);
  Frames(1);
  EXPECT_EQ(layer->shownMarks(), before);
  EXPECT_EQ(ringsAt(where), 0);
}

TEST_F(ColorVisionAidTest, OffTheFrameIsPixelForPixelTheFrameWithoutTheLayer) {
  AppConfig c;
  c.headless = true;
  ASSERT_TRUE(Display::Open(c));
  MakeWorldWithEggs();
  Seconds(0.6);
  // The world stands still from here: only the layer's own update runs.
  std::vector<Color32> without, off, on;
  int w = 0, h = 0;
  ASSERT_TRUE(Graphics::CaptureFrame(without, w, h));
  auto* layer = GameObject::Create("SpeciesMarks")->AddComponent<SpeciesMarkLayer>();
  layer->LateUpdate();
  ASSERT_TRUE(Graphics::CaptureFrame(off, w, h));
  EXPECT_TRUE(off == without);
  ColorVisionAid::SetEnabled(true);
  layer->LateUpdate();
  ASSERT_TRUE(Graphics::CaptureFrame(on, w, h));
  EXPECT_FALSE(on == without);
  ColorVisionAid::SetEnabled(false);
  layer->LateUpdate();
  ASSERT_TRUE(Graphics::CaptureFrame(off, w, h));
  EXPECT_TRUE(off == without);
}

}  // namespace
}  // namespace vd
