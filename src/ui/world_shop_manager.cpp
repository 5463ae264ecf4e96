// WorldShopManager: the shop and allocation panels, the four rewards and the
// breeding boost's sale.
#include "ui/world_shop_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "ads/ad_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/physics2d.h"
#include "platform/random.h"
#include "platform/sprite_renderer.h"
#include "platform/texture.h"
#include "platform/time.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "simulation/creature_manager.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"
#include "simulation/species.h"
#include "ui_common/message_display.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"
#include "worlds/save_data.h"
#include "worlds/world_manager.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

constexpr Color kItemBackground{0.9f, 0.9f, 0.9f, 1};
constexpr Color kItemTitle{0.3f, 0.3f, 0.3f, 1};
constexpr Color kItemDescription{0.5f, 0.5f, 0.5f, 1};
constexpr Color kShadow{0, 0, 0, 0.15f};
constexpr Vector2 kShadowOffset{4, -4};
// One y for each entry of kItems, taken by the same index, so an item added there needs a height
// here. Rows are 80 high and 100 apart, which leaves 20 between them.
constexpr float kItemHeights[] = {150, 50, -50, -150};

// The colours of the total in the allocation panel: under the 50 creatures, exactly 50, and over.
constexpr Color kTotalBelow{0.3f, 0.3f, 0.3f, 1};
constexpr Color kTotalExact{0.3f, 0.8f, 0.3f, 1};
constexpr Color kTotalAbove{0.8f, 0.3f, 0.3f, 1};
constexpr Color kSliderBackground{0.7f, 0.7f, 0.7f, 1};
constexpr Color kSliderHandle{0.3f, 0.3f, 0.3f, 1};

// One species' line in the allocation panel: what is spawned, how the line is labelled and tinted,
// and its height in the container.
struct AllocationRow {
  CreatureType type;
  const char* label;
  Color color;
  float y;
};
// The position in this table is the species index used by CountOf, SliderOf and the slider
// listeners: 0 red, 1 green, 2 yellow. Reordering it alone would spawn one species from another's
// count.
constexpr AllocationRow kRows[] = {
    {CreatureType::Red, "红色生物", {0.9f, 0.3f, 0.3f, 1}, 100},
    {CreatureType::Green, "绿色生物", {0.3f, 0.8f, 0.3f, 1}, 0},
    {CreatureType::Yellow, "黄色生物", {0.9f, 0.9f, 0.3f, 1}, -100},
};

constexpr const char* kBonusFruitName = "BonusFruit";
// Used both as the side in texels and as the texels per world unit, so changing it alters the
// fruit's sharpness but not its size.
constexpr int kBonusFruitTexture = 32;
constexpr Color kBonusFruitColor{1, 0.8f, 0.2f, 1};
// The drawn disc has a radius of half a unit, so the collider reaches only halfway from its centre
// to its rim.
constexpr float kBonusFruitCollider = 0.25f;
constexpr int kBonusFruitSorting = 1;

// Rounds to the nearest whole minute: 1800 s gives "30", 100 s gives "2".
std::string BoostMinutes(float duration) {
  return fmt::format("{0}", static_cast<int>(std::lround(duration / 60)));
}


// A full-screen root with its dark mask and a centred light box under a
// title bar; the mask's presses run `onMask`.
GameObject* CreateDialog(GameObject* canvas, const char* rootName, const char* boxName,
                         Vector2 boxSize, const char* title, std::function<void()> onMask,
                         GameObject** box) {
  GameObject* root = UI::CreateObject(rootName, canvas);
  UI::SetStretched(root);
  // The mask is made before the box, so the box is the later sibling and lies over it; a press
  // beside the box lands on the mask.
  GameObject* mask = UI::CreateObject("Mask", root);
  UI::SetStretched(mask);
  UI::AddImage(mask, UIColors::Mask);
  mask->AddComponent<Button>()->onClick.AddListener(std::move(onMask));
  GameObject* content = UI::CreateObject(boxName, root);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, boxSize);
  UI::AddImage(content, UIColors::ContentPanel);
  UI::AddShadow(content, kShadow, kShadowOffset);
  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  GameObject* titleGo = UI::CreateObject("Title", bar);
  UI::SetStretched(titleGo);
  UI::CreateSafeTextComponent(titleGo, title, 32, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
  *box = content;
  return root;
}

// Draws a white disc on a clear ground; the fruit's own colour comes from the renderer that shows
// it.
std::shared_ptr<Sprite> BonusFruitSprite() {
  auto tex = Texture2D::Create(kBonusFruitTexture, kBonusFruitTexture);
  const float r = kBonusFruitTexture / 2.0f;
  for (int y = 0; y < kBonusFruitTexture; ++y)
    for (int x = 0; x < kBonusFruitTexture; ++x) {
      // Measured from the texel's centre, which keeps the disc symmetric. With r = 16, texel (0,
      // 15) gives 240.25 + 0.25, within 256, and is white; the corner (0, 0) gives 480.5 and stays
      // clear.
      const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
      tex->SetPixel(x, y, dx * dx + dy * dy <= r * r ? Color::white() : Color::clear());
    }
  tex->Apply();
  // One world unit across.
  return Sprite::Create(tex, RectInt{0, 0, kBonusFruitTexture, kBonusFruitTexture}, {0.5f, 0.5f},
                        static_cast<float>(kBonusFruitTexture));
}

void Toast(std::string_view message) {
  Log::Info("世界商店: {0}", message);
  MessageDisplay::ShowSuccess(message);
}

void ToastFailure(std::string_view message) {
  Log::Warning("世界商店: {0}", message);
  MessageDisplay::ShowError(message);
}

}  // namespace

// The shop is itself the boost source, through its BreedingBoost base. OnDestroy withdraws the
// same pointer, so the service is not left holding a destroyed shop.
void WorldShopManager::Awake() {
  Service<BreedingBoostSource>::Provide(this, this);
}

void WorldShopManager::OnDestroy() {
  Service<BreedingBoostSource>::Withdraw(this);
  // The panels hang under the HUD canvas and not under this object, so they have to be destroyed
  // here by hand.
  if (GameObject* p = shopPanel.Get()) Destroy(p);
  if (GameObject* p = creatureAllocationPanel.Get()) Destroy(p);
}

// ---------------------------------------------------------------- the shop

void WorldShopManager::ToggleShopPanel() {
  if (!shopPanel) CreateShopPanel();
  GameObject* panel = shopPanel.Get();
  // Without a canvas the panel was not built. Returning before the flag flips keeps isPanelOpen
  // false while nothing is on screen.
  if (!panel) return;
  isPanelOpen = !isPanelOpen;
  panel->SetActive(isPanelOpen);
}

void WorldShopManager::CreateShopPanel() {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) {
    Log::Error("世界商店: 找不到{0}，无法创建商店面板", HudCanvas::kName);
    return;
  }
  // The listeners hold a Ref and look the shop up at each press, because the panel belongs to the
  // canvas and a raw pointer could outlive the shop.
  Ref<WorldShopManager> self(this);
  auto close = [self] {
    WorldShopManager* shop = self.Get();
    // ToggleShopPanel would open a closed shop, so the flag is checked first and a second close
    // does nothing.
    if (shop && shop->isPanelOpen) shop->ToggleShopPanel();
  };
  GameObject* box = nullptr;
  GameObject* root =
      CreateDialog(canvas, "WorldShopPanel", "ContentPanel", {800, 700}, "世界商店", close, &box);
  shopPanel = root;

  GameObject* container = UI::CreateObject("ContentContainer", box);
  UI::SetAnchored(container, {0.5f, 0.5f}, {0, -20}, {700, 500});
  for (size_t i = 0; i < kItems.size(); ++i) {
    const ItemInfo& info = kItems[i];
    GameObject* item = UI::CreateObject(std::string(info.title) + "Item", container);
    UI::SetAnchored(item, {0.5f, 0.5f}, {0, kItemHeights[i]}, {600, 80});
    UI::AddImage(item, kItemBackground);
    GameObject* title = UI::CreateObject("Title", item);
    UI::SetAnchored(title, {0, 0.5f}, {120, 0}, {200, 40});
    UI::CreateSafeTextComponent(title, info.title, 20, kItemTitle, TextAnchor::MiddleLeft, FontStyle::Bold);
    GameObject* description = UI::CreateObject("Description", item);
    UI::SetAnchored(description, {0.5f, 0.5f}, {0, 0}, {200, 40});
    UI::CreateSafeTextComponent(description, info.description, 16, kItemDescription);
    Button* buy = UI::CreateButton(item, "WatchAdButton", "观看广告", {1, 0.5f}, {-80, 0},
                                   {120, 50}, info.buttonColor, 16);
    const Item which = info.item;
    buy->onClick.AddListener([self, which] {
      if (WorldShopManager* shop = self.Get()) shop->BuyItem(which);
    });
  }
  // The close button becomes the root's closeControl and runs the same handler as the mask, so
  // both ways out keep isPanelOpen right.
  ModalPanel::Mark(root, UI::CreateCloseButton(box))->closeControl.Get()->onClick.AddListener(close);
  // Built hidden to agree with isPanelOpen, which is still false; ToggleShopPanel flips the flag
  // and shows the panel.
  root->SetActive(false);
}

// Only asks for the video. The reward is given in OnAdResult, once the callback reports how the
// video ended.
void WorldShopManager::BuyItem(Item item) {
  // One flag serves all four items, so a second press on the same or another button is dropped
  // until OnAdResult clears it.
  if (requestInFlight_) return;
  AdManager* ads = AdManager::Instance();
  // Checked before the flag is raised: without a manager no callback would come to lower it, and
  // the shop would refuse each later purchase.
  if (!ads) {
    ToastFailure("广告暂时无法播放，请稍后再试");
    return;
  }
  // Raised before the request goes out, so that a callback running inside ShowRewardAd still
  // clears it afterwards and not before.
  requestInFlight_ = true;
  Ref<WorldShopManager> self(this);
  // The shop credits its own rewards: nothing is left pending on the
  // account from an earlier request.
  ads->SetRewards(0, 0);
  ads->ShowRewardAd([self, item](bool rewarded) {
    // Gone with the world visit: the reward belonged to that world.
    if (WorldShopManager* shop = self.Get()) shop->OnAdResult(item, rewarded);
  });
}

void WorldShopManager::OnAdResult(Item item, bool rewarded) {
  // Cleared ahead of the early returns below, so a failed video or a missing DNAManager still lets
  // the player try again.
  requestInFlight_ = false;
  if (!rewarded) {
    AdManager* ads = AdManager::Instance();
    ToastFailure(ads ? AdManager::FailureText(ads->lastFailure()) : "广告未完成，没有获得奖励");
    return;
  }
  AnnounceSound(SoundCue::Purchase);
  // Marked on the world's history where the reward arrives; the creatures
  // arrive once they are shared out.
  if (item != Item::Creatures) MarkPurchase(item, "");
  switch (item) {
    case Item::Creatures:
      // Each creature reward starts from an empty split. The sliders are set without notifying, as
      // OnSliderChanged would otherwise run for each one; on the first purchase they do not exist
      // yet and are skipped.
      redCount = greenCount = yellowCount = 0;
      for (int i = 0; i < 3; ++i)
        if (Slider* s = SliderOf(i).Get()) s->SetValueWithoutNotify(0);
      ShowAllocationPanel();
      break;
    case Item::Dna: {
      DNAManager* dna = DNAManager::Instance();
      if (!dna) {
        Log::Error("无法发放DNA奖励：DNAManager为空");
        ToastFailure("DNA奖励暂时无法发放");
        return;
      }
      dna->AddDNA(static_cast<float>(kDnaReward));
      // Saved after the DNA is added, so the written world already holds the new total.
      if (WorldManager* worlds = WorldManager::Instance()) worlds->SaveCurrentWorld();
      Log::Info("DNA奖励已发放: +{0}，当前总数: {1:.1f}", kDnaReward, dna->currentDNA);
      // The world's own DNA, which the player spends here, not the account's.
      Toast(fmt::format("已获得{0}个DNA！已存入本世界", kDnaReward));
      break;
    }
    case Item::Food:
      // SpawnRandomFood returns the number placed, and 0 means there was no world to put food in.
      if (SpawnRandomFood(kFoodReward) > 0)
        Toast(fmt::format("已投放{0}个食物！", kFoodReward));
      else
        ToastFailure("食物无法投放：没有正在进行的世界");
      break;
    case Item::BreedingBoost:
      StartBreedingBoost(kBoostDuration);
      Toast(fmt::format("繁殖加速{0}分钟！", BoostMinutes(kBoostDuration)));
      break;
  }
}

// Adds the item's title, followed by `detail`, to the world's history. Without a history service
// it quietly does nothing, and the reward itself is unaffected.
void WorldShopManager::MarkPurchase(Item item, const std::string& detail) {
  EcosystemMarks* marks = Service<EcosystemMarks>::Get();
  if (!marks) return;
  for (const ItemInfo& info : kItems)
    if (info.item == item) marks->AddMark(HistoryMarkKind::ShopBought, info.title + detail);
}

// ---------------------------------------------------------------- food

int WorldShopManager::SpawnRandomFood(int count) {
  WorldManager* worlds = WorldManager::Instance();
  const WorldSaveData* world = worlds ? worlds->GetCurrentWorld() : nullptr;
  if (!CreatureManager::Instance() || !world) {
    Log::Error("无法投放食物：CreatureManager或当前世界不存在");
    return 0;
  }
  // The world is centred on the origin, so positions run between plus and minus half its size,
  // less the margin: a width of 40 gives x from -19 to 19.
  const float halfW = static_cast<float>(world->worldSize.width) / 2;
  const float halfH = static_cast<float>(world->worldSize.height) / 2;
  // Made once per call and shared by the whole batch, so 50 pieces need one texture.
  const std::shared_ptr<Sprite> sprite = BonusFruitSprite();
  for (int i = 0; i < count; ++i) {
    const float x = Random::Range(kFoodEdgeMargin - halfW, halfW - kFoodEdgeMargin);
    const float y = Random::Range(kFoodEdgeMargin - halfH, halfH - kFoodEdgeMargin);
    GameObject* food = GameObject::Create(kBonusFruitName);
    food->SetTag("Fruit");
    food->transform().SetPosition({x, y, 0});
    auto* renderer = food->AddComponent<SpriteRenderer>();
    renderer->sprite = sprite;
    renderer->color = kBonusFruitColor;
    renderer->sortingOrder = kBonusFruitSorting;
    auto* collider = food->AddComponent<CircleCollider2D>();
    collider->radius = kBonusFruitCollider;
    collider->isTrigger = true;
    Log::Info("在位置 ({0:.2f}, {1:.2f}, 0.00) 生成奖励食物", x, y);
  }
  // Told once, after the loop, with the same tag the pieces carry; the cache then hears of a
  // finished batch and not of 50 separate changes.
  ObjectCache::GetOrCreate()->NotifyObjectCreated("Fruit");
  return count;
}

// ---------------------------------------------------------------- boost

void WorldShopManager::StartBreedingBoost(float duration) {
  StartCoroutine(BreedingBoostEffect(duration));
}

void WorldShopManager::OnBreedingBoostEnded() { Toast("繁殖加速效果已结束"); }

// ---------------------------------------------------------------- allocation

int& WorldShopManager::CountOf(int speciesIndex) {
  // 0 is red, 1 green and any other index yellow, so callers must stay within 0 to 2. The result
  // is a reference, through which OnSliderChanged stores the new count.
  return speciesIndex == 0 ? redCount : speciesIndex == 1 ? greenCount : yellowCount;
}

// Uses the same index order as CountOf. CreateAllocationPanel assigns through the reference to
// fill in the slider it has just built.
Ref<Slider>& WorldShopManager::SliderOf(int speciesIndex) {
  return speciesIndex == 0 ? redSlider : speciesIndex == 1 ? greenSlider : yellowSlider;
}

void WorldShopManager::ShowAllocationPanel() {
  if (!creatureAllocationPanel) CreateAllocationPanel();
  GameObject* panel = creatureAllocationPanel.Get();
  if (!panel) return;
  // OnAdResult resets the sliders silently, so the labels still show the last split until they are
  // refreshed here.
  RefreshAllocationLabels();
  panel->SetActive(true);
}

// Only hides: the panel and its counts remain, and the next creature reward sets the counts back
// to zero.
void WorldShopManager::HideAllocationPanel() {
  if (GameObject* panel = creatureAllocationPanel.Get()) panel->SetActive(false);
}

// Holds the sum at 50 by cutting back the slider being moved and leaving the other two alone. With
// red 20 and green 20, moving yellow to 15 would make 55, so yellow is put back to 10.
void WorldShopManager::OnSliderChanged(int speciesIndex, float value) {
  int& count = CountOf(speciesIndex);
  int v = static_cast<int>(std::lround(value));
  // `count` still holds the old value here, so this is the sum of the other two species. It has to
  // be worked out before `count` is overwritten.
  const int others = TotalAllocated() - count;
  if (v + others > kCreatureReward) {
    v = std::max(0, kCreatureReward - others);
    // Moves the handle back without notifying, which would call this method again from within
    // itself.
    if (Slider* s = SliderOf(speciesIndex).Get()) s->SetValueWithoutNotify(static_cast<float>(v));
  }
  count = v;
  RefreshAllocationLabels();
}

void WorldShopManager::RefreshAllocationLabels() {
  const Ref<Text>* labels[] = {&redCountText, &greenCountText, &yellowCountText};
  for (int i = 0; i < 3; ++i)
    if (Text* t = labels[i]->Get()) {
      std::string shown = fmt::format("{0}", CountOf(i));
      if (t->text != shown) t->text = std::move(shown);
    }
  if (Text* total = totalCountText.Get()) {
    const int sum = TotalAllocated();
    total->text = fmt::format("已分配: {0} / {1}", sum, kCreatureReward);
    // OnSliderChanged keeps the sum within 50, so the last colour appears only if the public
    // counts were set some other way.
    total->color = sum < kCreatureReward    ? kTotalBelow
                   : sum == kCreatureReward ? kTotalExact
                                            : kTotalAbove;
  }
}

// Spawns the chosen split. The total is checked again because the counts are public and need not
// have come through OnSliderChanged.
void WorldShopManager::OnConfirmAllocation() {
  const int total = TotalAllocated();
  // Returns with the panel still open, so the player keeps the reward and can go on sharing it
  // out.
  if (total == 0) {
    Toast("请至少分配一个生物！");
    return;
  }
  if (total > kCreatureReward) {
    Toast(fmt::format("分配总数不能超过{0}个！", kCreatureReward));
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const int n = CountOf(i);
    if (n == 0) continue;
    CreatureManager* registry = CreatureManager::Instance();
    if (!registry) {
      Log::Error("未找到CreatureManager");
      continue;
    }
    const Vector2 bounds = registry->GetWorldBounds();
    // The bounds are used as half extents, so creatures stay 1.5 inside each edge: 20 gives -18.5
    // to 18.5. A bound below 1.5 is held at 0, which puts them on the centre line and keeps the
    // range from turning inside out.
    const float hx = std::max(bounds.x - kCreatureEdgeMargin, 0.0f);
    const float hy = std::max(bounds.y - kCreatureEdgeMargin, 0.0f);
    for (int k = 0; k < n; ++k)
      GeometryCreator::CreateCreature(kRows[i].type,
                                      {Random::Range(-hx, hx), Random::Range(-hy, hy), 0});
  }
  Toast(fmt::format("成功生成了{0}个生物：红色{1}个，绿色{2}个，黄色{3}个！", total, redCount,
                    greenCount, yellowCount));
  // The mark that OnAdResult held back for this item, now that the split is known.
  MarkPurchase(Item::Creatures,
               fmt::format(" 红{0} 绿{1} 黄{2}", redCount, greenCount, yellowCount));
  HideAllocationPanel();
  ToggleShopPanel();
}

void WorldShopManager::CreateAllocationPanel() {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) {
    Log::Error("世界商店: 找不到{0}，无法创建分配面板", HudCanvas::kName);
    return;
  }
  Ref<WorldShopManager> self(this);
  // Shared by the mask and the close button. Leaving this way spawns nothing.
  auto hide = [self] {
    if (WorldShopManager* shop = self.Get()) shop->HideAllocationPanel();
  };
  GameObject* box = nullptr;
  GameObject* root = CreateDialog(canvas, "CreatureAllocationPanel", "SelectPanel", {800, 600},
                                  "分配生物数量", hide, &box);
  creatureAllocationPanel = root;

  GameObject* totalBox = UI::CreateObject("TotalContainer", box);
  UI::SetAnchored(totalBox, {0.5f, 0.8f}, {0, -20}, {400, 60});
  UI::AddImage(totalBox, kItemBackground);
  GameObject* totalGo = UI::CreateObject("TotalText", totalBox);
  UI::SetStretched(totalGo);
  totalCountText = UI::CreateSafeTextComponent(totalGo, fmt::format("已分配: 0 / {0}", kCreatureReward), 24,
                           kTotalBelow, TextAnchor::MiddleCenter, FontStyle::Bold);

  GameObject* rows = UI::CreateObject("AllocationContainer", box);
  UI::SetAnchored(rows, {0.5f, 0.5f}, {0, -40}, {700, 300});
  // Pointers to the members in species order, so row i fills the label that
  // RefreshAllocationLabels later updates for index i.
  Ref<Text>* countLabels[] = {&redCountText, &greenCountText, &yellowCountText};
  for (int i = 0; i < 3; ++i) {
    const AllocationRow& r = kRows[i];
    GameObject* row = UI::CreateObject(std::string(r.label) + "Row", rows);
    UI::SetAnchored(row, {0.5f, 0.5f}, {0, r.y}, {650, 80});
    UI::AddImage(row, kItemBackground);
    GameObject* label = UI::CreateObject("Label", row);
    UI::SetAnchored(label, {0, 0.5f}, {80, 0}, {120, 40});
    UI::CreateSafeTextComponent(label, r.label, 18, r.color, TextAnchor::MiddleCenter, FontStyle::Bold);

    GameObject* sliderGo = UI::CreateObject("Slider", row);
    UI::SetAnchored(sliderGo, {0.5f, 0.5f}, {50, 0}, {300, 30});
    UIControls::SliderLook look;
    look.background = kSliderBackground;
    look.fill = r.color;
    look.handle = kSliderHandle;
    look.handleSize = {20, 20};
    look.fillInsets = look.handleAreaInsets = {10, 10, 0, 0};
    // Each slider spans the full 50, so one species may take the whole reward; OnSliderChanged is
    // what limits the three together.
    Slider* slider = UIControls::BuildSlider(
        sliderGo, look, {0, static_cast<float>(kCreatureReward), 0, true});
    // The index is captured by value, so each slider goes on reporting its own species after the
    // loop ends.
    slider->onValueChanged.AddListener([self, i](float v) {
      if (WorldShopManager* shop = self.Get()) shop->OnSliderChanged(i, v);
    });
    SliderOf(i) = slider;

    GameObject* count = UI::CreateObject("Count", row);
    UI::SetAnchored(count, {1, 0.5f}, {-60, 0}, {80, 40});
    *countLabels[i] =
        UI::CreateSafeTextComponent(count, "0", 20, kItemTitle, TextAnchor::MiddleCenter, FontStyle::Bold);
  }

  Button* confirm = UI::CreateButton(box, "ConfirmButton", "确认生成", {0.5f, 0}, {-120, 80},
                                     {200, 60}, {0.3f, 0.8f, 0.3f, 1}, 20, FontStyle::Bold);
  confirm->onClick.AddListener([self] {
    if (WorldShopManager* shop = self.Get()) shop->OnConfirmAllocation();
  });
  ModalPanel::Mark(root, UI::CreateCloseButton(box))->closeControl.Get()->onClick.AddListener(hide);
  root->SetActive(false);
}

}  // namespace vd
