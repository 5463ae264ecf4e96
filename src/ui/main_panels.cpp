/*
 * Builds the rows, status texts and volume link of the main scene's panels out of the live
 * managers, which are looked up at each use and may be null. World records flow from the world
 * manager through a CreateWorldItem into row objects, whose click listeners call EnterWorld or
 * DeleteWorld; after a delete, the list that was pressed is rebuilt. Callbacks that return to a
 * panel hold it through a Ref and ask again when they run, because the panel may be gone by then.
 * The shop lets one ad request run at a time, and the settings panel passes the volume one way or
 * the other depending on whether the slider has been moved.
 */
#include "ui/main_panels.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "simulation/game_settings.h"
#include "simulation/simulation_services.h"
#include "ui/game_scene_ui_creator.h"
#include "ui_common/ui_common.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

// Rows are made from copies of what they show: a press may delete the very
// record the row came from.
void EnterWorld(const std::string& worldId) {
  if (WorldManager* worlds = WorldManager::Instance()) worlds->LoadWorld(worldId);
}

// The id comes by reference, so it must not be the string inside the record being deleted; the
// listeners pass their own captured copy. The delete goes first so that the refresh reads the list
// as it stands afterwards.
void DeleteWorld(const std::string& worldId) {
  if (WorldManager* worlds = WorldManager::Instance()) worlds->DeleteWorld(worldId);
  // The card on the main screen must not go on showing a world that is gone.
  if (GameSceneUICreator* screens = GameSceneUICreator::Instance()) screens->RefreshWorldList();
}

// Leaves the height unset: the caller gets the Text back and sizes the line from the font's
// measured height.
Text* RowText(GameObject* parent, std::string name, const std::string& text, int size, Color color,
              TextAnchor alignment, FontStyle style = FontStyle::Normal) {
  GameObject* go = UI::CreateObject(std::move(name), parent);
  Text* t = UI::CreateSafeTextComponent(go, text, size, color, alignment, style);
  return t;
}

}  // namespace

// Counting down keeps the remaining indexes valid even if a child leaves the parent during the
// loop. As destruction waits for the end of the frame, a row's own click listener can reach this
// call and still finish running.
void MainPanels::ClearChildren(Transform& parent) {
  for (int i = parent.childCount() - 1; i >= 0; --i) {
    GameObject* child = parent.GetChild(i)->gameObject();
    child->SetActive(false);
    Destroy(child);
  }
}

// ---------------------------------------------------------------- WorldPanel

void WorldPanel::Start() {
  // The content object is looked up once and kept. If the path does not match, the error is logged
  // and RefreshWorldList returns at its null check, so the panel stays empty.
  Transform* content = gameObject()->transform().Find(kContentPath);
  if (content)
    worldListContent = content->gameObject();
  else
    Log::Error("WorldPanel: 无法找到世界列表内容区域！");
  RefreshWorldList();
}

void WorldPanel::OnEnable() {
  // Until Start has found the content there is nothing to fill, and Start makes the first fill
  // itself. Later openings rebuild the rows, so changes made while the panel was closed show up.
  if (worldListContent) RefreshWorldList();
}

void WorldPanel::RefreshWorldList() {
  GameObject* content = worldListContent.Get();
  if (!content) return;
  // Clearing comes before the manager check: without a manager the list ends up empty instead of
  // showing old rows.
  MainPanels::ClearChildren(content->transform());
  WorldManager* worlds = WorldManager::Instance();
  if (!worlds) return;
  for (const WorldSaveData& w : worlds->GetAllWorlds()) CreateWorldItem(w);
}

std::string WorldPanel::FormatTime(float seconds) {
  const int total = static_cast<int>(seconds);
  if (total >= 3600) return fmt::format("{0}小时{1}分", total / 3600, total % 3600 / 60);
  if (total >= 60) return fmt::format("{0}分钟", total / 60);
  return fmt::format("{0}秒", total);
}

namespace {
// 160, not 120: the four lines at their font's height (41 + 29 + 26 + 26) and
// the spacing (3 x 5) need 137 inside the row's padding of 10 and 10.
constexpr float kRowHeight = 160;
}  // namespace

void WorldPanel::CreateWorldItem(const WorldSaveData& world) {
  GameObject* row = UI::CreateObject("WorldItem_" + world.worldId, worldListContent.Get());
  RectTransform::Of(row)->sizeDelta = {0, kRowHeight};
  auto* size = row->AddComponent<LayoutElement>();
  // Equal minimum and preferred heights leave a layout group no room to squeeze the row when the
  // list is long.
  size->minHeightValue = size->preferredHeightValue = kRowHeight;
  UI::AddImage(row, {0.85f, 0.85f, 0.85f, 1});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->padding = {20, 20, 10, 10};
  h->spacing = 20;
  h->childControlHeight = true;
  h->childForceExpandHeight = true;
  // Widths come from the parts themselves; when the row is narrower than
  // both together (it is, by 60, in the panel) the information column gives
  // way so the buttons stay whole inside the list.
  h->childControlWidth = true;
  h->childForceExpandWidth = false;

  GameObject* info = UI::CreateObject("Info", row);
  auto* infoSize = info->AddComponent<LayoutElement>();
  // A minimum of 0 makes this the column that shrinks. The parts want 20 + 600 + 20 + 280 + 20 =
  // 940; in a row of 880 the buttons keep their 280 and this column drops to 540.
  infoSize->minWidthValue = 0;
  infoSize->preferredWidthValue = 600;
  auto* v = info->AddComponent<VerticalLayoutGroup>();
  v->spacing = 5;
  // The four lines need a little more than the row's inner height: centred,
  // they stay inside the row's background.
  v->childAlignment = TextAnchor::MiddleLeft;
  v->childControlWidth = true;
  v->childForceExpandWidth = true;
  // The group sets the widths but leaves the heights alone, since each line gets its own measured
  // height in the loop below.
  v->childControlHeight = false;
  v->childForceExpandHeight = false;
  struct Line {
    std::string text;
    int size;
    Color color;
  };
  // The name must stay the first entry: the loop turns markup off for the first line alone.
  const Line lines[] = {
      // A record without a name reads as the main screen's card does.
      {world.worldName.empty() ? std::string("未知世界") : world.worldName,
       28,
       {0.2f, 0.2f, 0.2f, 1}},
      {fmt::format("大小: {0} ({1}x{2})", world.worldSize.name, world.worldSize.width,
                   world.worldSize.height),
       20,
       {0.4f, 0.4f, 0.4f, 1}},
      {fmt::format("创建于: {0} | 游戏时长: {1}", world.createdTime.DateText('/'),
                   FormatTime(world.totalPlayTime)),
       18,
       {0.5f, 0.5f, 0.5f, 1}},
      {fmt::format("最高生物数: {0} | 当前生物: {1}", world.maxCreaturesAlive,
                   world.creatures.size()),
       18,
       {0.3f, 0.6f, 0.3f, 1}},
  };
  bool first = true;
  for (const Line& line : lines) {
    Text* t = RowText(info, "Text", line.text, line.size, line.color, TextAnchor::MiddleLeft);
    // As high as the font's line: "size + 4" is a thinner font's, and this
    // one's lines (about 1.45 of the size) were cut at the top and bottom.
    const HorizontalWrapMode wrap = t->horizontalOverflow;
    // With wrapping on, the preferred height would depend on a width the layout has not settled
    // yet, and a long text could count as several lines. Overflow measures a single line; the
    // former mode is put back right after.
    t->horizontalOverflow = HorizontalWrapMode::Overflow;  // one line's height
    // Rounded up so that no fraction of a line is cut: at size 28 about 40.6 becomes 41. The width
    // of 0 does not matter, because the column controls it.
    RectTransform::Of(t->gameObject())->sizeDelta = {0, std::ceil(t->preferredHeight())};
    t->horizontalOverflow = wrap;
    if (first) t->supportRichText = false;  // the name is shown as written
    first = false;
  }

  GameObject* buttons = UI::CreateObject("Buttons", row);
  auto* buttonsSize = buttons->AddComponent<LayoutElement>();
  // Two buttons of 120 and the gap of 10 take 250, so 280 holds them with 30 to spare. Minimum
  // equals preferred, which keeps a narrow row from shrinking this part.
  buttonsSize->minWidthValue = buttonsSize->preferredWidthValue = 280;
  auto* bh = buttons->AddComponent<HorizontalLayoutGroup>();
  bh->spacing = 10;
  bh->childAlignment = TextAnchor::MiddleRight;
  bh->childControlWidth = false;
  bh->childControlHeight = false;
  bh->childForceExpandWidth = false;
  bh->childForceExpandHeight = false;
  const std::string id = world.worldId;
  UI::CreateButton(buttons, "开始游戏Button", "开始游戏", {0.5f, 0.5f}, {0, 0}, {120, 40},
                   {0.2f, 0.7f, 0.2f, 1})
      ->onClick.AddListener([id] { EnterWorld(id); });
  Ref<WorldPanel> self(this);
  UI::CreateButton(buttons, "删除Button", "删除", {0.5f, 0.5f}, {0, 0}, {120, 40},
                   {0.7f, 0.2f, 0.2f, 1})
      ->onClick.AddListener([id, self] {
        // The delete must come before the rebuild, or the new rows would include the world again.
        // The Ref is read after it, in case the panel went away in the meantime.
        DeleteWorld(id);
        if (WorldPanel* panel = self.Get()) panel->RefreshWorldList();
      });
}

// ------------------------------------------------------------ WorldListPanel

void WorldListPanel::RefreshWorldList() {
  // The rows are direct children of this object, so anything else placed under it is removed as
  // well.
  MainPanels::ClearChildren(gameObject()->transform());
  WorldManager* worlds = WorldManager::Instance();
  if (!worlds) return;
  if (worlds->GetAllWorlds().empty()) {
    GameObject* empty = UI::CreateObject("NoWorldsMessage", gameObject());
    // The height is given both as a size and as a layout preference, so it holds whether or not
    // the container has a group that controls heights.
    RectTransform::Of(empty)->sizeDelta = {0, 100};
    empty->AddComponent<LayoutElement>()->preferredHeightValue = 100;
    Text* t =
        UI::CreateSafeTextComponent(empty, "还没有创建任何世界\n点击下方按钮创建你的第一个世界！",
                                    18, Color{0.5f, 0.5f, 0.5f, 1}, TextAnchor::MiddleCenter);
    t->lineSpacing = 1.2f;
    return;
  }
  for (const WorldSaveData& w : worlds->GetAllWorlds()) CreateWorldItem(w);
}

// The parts are placed by fractions of the row, not by a layout group. Of the 120 height, the name
// takes the top 0.4 (48) and the info line the next 0.4, both in the left 0.7 of the width; the
// tag and the last-played time share the right quarter.
void WorldListPanel::CreateWorldItem(const WorldSaveData& world) {
  struct Tag {
    Color color;
    // A view, not a copy: the text behind it must live until the label has been made.
    std::string_view name;
  };
  auto tagOf = [](GameMode mode) -> Tag {
    // A mode that the table does not know gets a grey tag instead of a null dereference.
    if (const GameModeTraits* row = FindGameMode(mode)) return {row->tagColor, row->tag};
    return {{0.5f, 0.5f, 0.5f, 1}, "未知"};
  };
  const std::string id = world.worldId, name = world.worldName;
  GameObject* row = UI::CreateObject("WorldItem_" + id, gameObject());
  RectTransform::Of(row)->sizeDelta = {0, 120};
  row->AddComponent<LayoutElement>()->preferredHeightValue = 120;
  UI::AddImage(row, {1, 1, 1, 0.9f});
  row->AddComponent<Button>()->onClick.AddListener([id] { EnterWorld(id); });

  GameObject* nameGo = UI::CreateObject("WorldName", row);
  UI::SetStretched(nameGo, 15, 15, 0, 5, {0, 0.6f}, {0.7f, 1});
  UI::CreateSafeTextComponent(nameGo, name, 20, Color{0.2f, 0.2f, 0.2f, 1}, TextAnchor::MiddleLeft,
                              FontStyle::Bold)
      ->supportRichText = false;

  GameObject* infoGo = UI::CreateObject("WorldInfo", row);
  UI::SetStretched(infoGo, 15, 15, 0, 0, {0, 0.2f}, {0.7f, 0.6f});
  UI::CreateSafeTextComponent(
      infoGo,
      fmt::format("{0} | {1} | {2}", GameModeSettings(world.gameMode).name, world.worldSize.name,
                  world.hasBeenInitialized ? "已初始化" : "新世界"),
      14, Color{0.5f, 0.5f, 0.5f, 1}, TextAnchor::MiddleLeft);

  const Tag tag = tagOf(world.gameMode);
  GameObject* tagGo = UI::CreateObject("ModeTag", row);
  RectTransform* tagRect = UI::SetStretched(tagGo, 0, 15, 0, 0, {0.75f, 0.6f}, {1, 1});
  // Moves the tag down from the row's top edge without changing its size.
  tagRect->anchoredPosition.y -= 5;
  UI::AddImage(tagGo, tag.color);
  UI::CreateLabel(tagGo, "Text", tag.name, 12, Color::white(), TextAnchor::MiddleCenter,
                  FontStyle::Bold);

  GameObject* timeGo = UI::CreateObject("TimeInfo", row);
  UI::SetStretched(timeGo, 0, 15, 0, 0, {0.75f, 0.2f}, {1, 0.6f});
  UI::CreateSafeTextComponent(timeGo, fmt::format("最后游玩:\n{0}", world.lastPlayTime.ShortText()),
                              10, Color{0.6f, 0.6f, 0.6f, 1}, TextAnchor::MiddleCenter)
      ->lineSpacing = 1.2f;

  GameObject* del = UI::CreateObject("DeleteButton", row);
  UI::SetStretched(del, 0, 0, 0, 0, {0.9f, 0.05f}, {0.95f, 0.25f});
  UI::AddImage(del, {0.8f, 0.2f, 0.2f, 0.8f});
  UI::CreateLabel(del, "Text", "×", 16, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
  Ref<WorldListPanel> self(this);
  del->AddComponent<Button>()->onClick.AddListener([id, name, self] {
    Log::Info("确认删除世界: {0}?", name);
    DeleteWorld(id);
    if (WorldListPanel* panel = self.Get()) panel->RefreshWorldList();
  });
}

// ----------------------------------------------------------------- ShopPanel

namespace {
constexpr Color kStatusWaiting{0.3f, 0.3f, 0.3f, 1};
constexpr Color kStatusPaid{0.2f, 0.6f, 0.2f, 1};
constexpr Color kStatusRefused{0.8f, 0.2f, 0.2f, 1};
}  // namespace

// The text must not be null, as its first character is read. An empty string clears the line
// without a log entry, and without a label nothing is logged either.
void ShopPanel::SetStatus(const char* text, Color color) {
  Text* label = statusText.Get();
  if (!label) return;
  if (*text) Log::Info("商城: {0}", text);
  label->text = text;
  label->color = color;
}

void ShopPanel::OnEnable() {
  // An old result is not news when the panel opens again; a request on its
  // way keeps its line.
  if (!requestInFlight_) SetStatus("", kStatusWaiting);
}

void ShopPanel::OnDiamondButtonClicked() {
  if (requestInFlight_) return;
  AdManager* ads = AdManager::Instance();
  if (!ads) {
    Log::Warning("广告管理器不存在，无法展示广告");
    SetStatus("广告暂时无法播放，请稍后再试", kStatusRefused);
    return;
  }
  // Set before the ad is requested: should the callback run inside ShowRewardAd, it still finds
  // the flag set and clears it. Setting it afterwards would then lock the button for good.
  requestInFlight_ = true;
  SetStatus("正在加载广告...", kStatusWaiting);
  Ref<ShopPanel> self(this);
  ads->SetRewards(kDiamondReward, 0);
  ads->ShowRewardAd([self](bool rewarded) {
    // The sound and the log do not need the panel, so they come before the Ref check and happen
    // even if the panel has been destroyed.
    if (rewarded) {
      Log::Info("获得100钻石奖励");
      AnnounceSound(SoundCue::Purchase);
    } else {
      Log::Info("广告未完成，无奖励");
    }
    ShopPanel* panel = self.Get();
    if (!panel) return;
    // Cleared for both outcomes, so the button takes a new request after a failure too.
    panel->requestInFlight_ = false;
    if (rewarded)
      panel->SetStatus("获得100钻石奖励！", kStatusPaid);
    else if (AdManager* ads = AdManager::Instance())
      panel->SetStatus(AdManager::FailureText(ads->lastFailure()), kStatusRefused);
  });
}

// Checks the count each frame but rewrites the label only on a change. The start value of -1 makes
// a count of 0 differ, so the first text is written too. While the label or the account is
// missing, nothing is remembered, and the text is written once both exist.
void ShopPanel::Update() {
  Text* label = diamondText.Get();
  SaveManager* account = SaveManager::Instance();
  if (!label || !account) return;
  const int diamonds = account->gameData.diamondCount;
  if (diamonds == lastDiamonds_) return;
  lastDiamonds_ = diamonds;
  label->text = fmt::format("钻石: {0}", diamonds);
}

// -------------------------------------------------------------- SettingPanel

void SettingPanel::Update() {
  Slider* slider = backgroundMusicSlider.Get();
  AudioManager* audio = AudioManager::Instance();
  if (!slider || !audio) return;
  // After the first move the slider's value is sent to the audio manager each frame. Before that
  // the copy goes the other way, without notifying: the slider's listener sets sliderMoved and
  // would take the copy for a move by the player.
  if (sliderMoved)
    audio->SetBackgroundMusicVolume(slider->value());
  else if (slider->value() != audio->backgroundMusicVolume)
    slider->SetValueWithoutNotify(audio->backgroundMusicVolume);
}

}  // namespace vd
