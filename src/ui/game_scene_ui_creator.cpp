/*
 * Builds the main menu's screens in code and keeps the world card in step with the list of worlds.
 * CreateAllUI makes the canvas first, then the panels, which are stored by name in panels and at
 * the end handed to the GameScene whose open and close methods the buttons call. For the card,
 * RefreshWorldList settles which world is selected and UpdateWorldDisplay draws it and notes its
 * id in shownWorldId_. SwitchWorld and EnterSelectedWorld rely on that id, since an index alone
 * may mean another world once the list has changed.
 */
#include "ui/game_scene_ui_creator.h"

#include <fmt/format.h>

#include <cmath>

#include "audio/audio_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/mask.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "simulation/game_settings.h"
#include "simulation/simulation_context.h"
#include "ui_common/color_vision_aid.h"
#include "ui/game_scene.h"
#include "ui/main_panels.h"
#include "ui/save_failure_notice.h"
#include "ui_common/main_screen_layout.h"
#include "ui_common/ui_common.h"
#include "worlds/world_manager.h"

namespace vd {

using MainScreenLayout::AddText;
using MainScreenLayout::Box;

// Hands the creator out as its MainSceneScreens base, so the caller does not depend on the
// concrete class.
MainSceneScreens* AddMainSceneScreens(GameObject& host) {
  return host.AddComponent<GameSceneUICreator>();
}

namespace {

// Between the card and each arrow: what the layout leaves at 1920 x 1080.
constexpr float kArrowCardGap = 44;
constexpr float kCardInfoLineSpacing = 1.2f;

// availableWorlds returns a reference, so the empty case needs a list that outlives the call; this
// static one does.
const std::vector<WorldSaveData>& NoWorlds() {
  static const std::vector<WorldSaveData> none;
  return none;
}

// A button of the main screen that is not in the menu-button style: an image
// with a shadow and a label on the button itself.
Button* PlainButton(GameObject* parent, std::string name, std::string_view label, int fontSize,
                    Color labelColor, Vector2 anchor, Vector2 position, Vector2 size, Color color,
                    std::optional<Color> shadow) {
  GameObject* go = Box(parent, std::move(name), anchor, position, size);
  UI::AddImage(go, color);
  if (shadow) UI::AddShadow(go, *shadow, {2, -2});
  auto* b = go->AddComponent<Button>();
  UI::CreateLabel(go, "Text", label, fontSize, labelColor, TextAnchor::MiddleCenter,
                  FontStyle::Bold);
  return b;
}

// The slot behind Instance(). Awake writes the newest creator into it, replacing an earlier one,
// and the Ref is what Instance() resolves at each call.
struct LatestUICreator {
  Ref<GameSceneUICreator> creator;
};

}  // namespace

GameSceneUICreator* GameSceneUICreator::Instance() {
  return ContextState<LatestUICreator>().creator.Get();
}

void GameSceneUICreator::Awake() {
  ContextState<LatestUICreator>().creator = this;
}

// Empty until the first RefreshWorldList has set refreshed_, and empty without a world manager. So
// a press on an arrow or on the enter button before that first refresh finds no world and does
// nothing. The result refers to a list held elsewhere: read it again after anything that may
// change the worlds.
const std::vector<WorldSaveData>& GameSceneUICreator::availableWorlds() const {
  WorldManager* worlds = WorldManager::Instance();
  return refreshed_ && worlds ? worlds->GetAllWorlds() : NoWorlds();
}

// ------------------------------------------------------------------ building

void GameSceneUICreator::CreateAllUI(GameScene& scene) {
  // The canvas comes first because the builders below parent their objects to it. Their order is
  // also the drawing order: the start panel is made before the overlay panels, so an open panel
  // covers it.
  CreateCanvas();
  CreateStartPanel(scene);
  CreateWorldPanel(scene);
  CreateShopPanel(scene);
  CreateSettingPanel(scene);
  CreateInfoPanels(scene);
  CreateRandomEventsPanel(scene);
  // Last, so that it draws above every panel.
  SaveFailureNotice::CreateOn(*canvas_.Get());
  // Looks the key up with find, not with operator[], so a name that was not stored gives an empty
  // Ref and adds no entry to the map. The scene's open and close methods skip an empty panel.
  auto panel = [this](const char* key) {
    auto it = panels.find(key);
    return it == panels.end() ? Ref<GameObject>() : it->second;
  };
  scene.worldPanel = panel("WorldPanel");
  scene.shopPanel = panel("ShopPanel");
  scene.settingPanel = panel("SettingPanel");
  scene.recordPanel = panel("RecordPanel");
  scene.rankingPanel = panel("RankingPanel");
  scene.helpPanel = panel("HelpPanel");
  scene.updateLogPanel = panel("UpdateLogPanel");
  scene.randomEventsPanel = panel("RandomEventsPanel");
}

void GameSceneUICreator::CreateCanvas() {
  Canvas* canvas = UI::CreateCanvas("Canvas", 0, 1);
  canvas_ = canvas->gameObject();
  // First child of the canvas, so it lies behind all that is added later.
  GameObject* background = UI::CreateObject("Background", canvas_.Get());
  UI::SetStretched(background);
  UI::AddImage(background, {0.92f, 0.94f, 0.96f, 1});
  UI::EnsureEventSystem();
}

void GameSceneUICreator::CreateStartPanel(GameScene& scene) {
  GameObject* start = UI::CreateObject("StartPanel", canvas_.Get());
  UI::SetStretched(start);

  // 64 high, not 60: a line of this font at 42 is about 61.
  GameObject* title = Box(start, "WorldSelectionTitle", {0.5f, 0.85f}, {0, 0}, {400, 64});
  AddText(title, "🌍 选择世界", 42, {0.15f, 0.15f, 0.15f, 1}, TextAnchor::MiddleCenter,
          FontStyle::Bold);
  UI::AddShadow(title, {0, 0, 0, 0.15f}, {2, -2});

  GameObject* card = Box(start, "WorldCard", {0.5f, 0.5f}, {0, 20}, {600, 400});
  worldCardObj = card;
  worldCardBg = UI::AddImage(card, {1, 1, 1, 0.95f});
  UI::AddShadow(card, {0, 0, 0, 0.1f}, {3, -3});
  GameObject* name = Box(card, "WorldName", {0.5f, 1}, {0, -40}, {500, 60});
  Text* nameText =
      AddText(name, "", 32, {0.1f, 0.1f, 0.1f, 1}, TextAnchor::MiddleCenter, FontStyle::Bold);
  // A world's name is shown letter for letter: something like <b> in it must appear as text and
  // not act as markup.
  nameText->supportRichText = false;
  worldNameText = nameText;
  UI::AddShadow(name, {0, 0, 0, 0.08f}, {1, -1});
  GameObject* info = UI::CreateObject("WorldInfo", card);
  // Its top at the top of its anchors (0 where the layout says 80): with 80
  // off, the six lines (about 200 high) had 160 and the last two were cut;
  // the name above ends 70 below the card's top, the lines start at 80.
  UI::SetStretched(info, 50, 50, 0, 0, {0, 0.2f}, {1, 0.8f});
  Text* infoText = AddText(info, "", 20, {0.45f, 0.45f, 0.45f, 1}, TextAnchor::UpperCenter);
  // Lines 1.2 apart: a line of this font is about 1.45 of its size high,
  // where the classic "Arial" the card was drawn for is 1.15, so 1.2 gives
  // the pitch the card was meant to have (1.5 of the thinner font). At 1.5
  // the sixth line ran past the card's bottom edge.
  infoText->lineSpacing = kCardInfoLineSpacing;
  infoText->supportRichText = true;
  // Six lines need more than the box's height; they run on over the card's
  // lower part, which has nothing else on it.
  infoText->verticalOverflow = VerticalWrapMode::Overflow;
  worldInfoText = infoText;

  const Color arrowColor{0.98f, 0.98f, 0.98f, 0.95f};
  struct Arrow {
    const char* name;
    const char* label;
    float anchorX;
    int direction;
  };
  // One table row makes one arrow. The direction does double duty: it is the side of the card the
  // arrow keeps to and the step SwitchWorld takes. At 1920 wide the left arrow is centred at 0.3 x
  // 1920 = 576 and ends at 616, while the card starts at 960 - 300 = 660, which gives the gap of
  // 44.
  for (const Arrow a : {Arrow{"LeftArrow", "◀", 0.3f, -1}, Arrow{"RightArrow", "▶", 0.7f, 1}}) {
    GameObject* go = Box(start, a.name, {a.anchorX, 0.5f}, {0, 20}, {80, 100});
    UI::AddImage(go, arrowColor);
    UI::AddShadow(go, {0, 0, 0, 0.12f}, {2, -2});
    Text* label = UI::CreateLabel(go, "Text", a.label, 48, {0.25f, 0.25f, 0.25f, 1});
    UI::AddShadow(label->gameObject(), {0, 0, 0, 0.1f}, {1, -1});
    // The arrows stand on their anchors, which leave 44 between them and the
    // card at 16:9; a squarer screen would put them over the card's edges.
    auto* clear = go->AddComponent<KeepClearOf>();
    clear->other = card;
    clear->gap = kArrowCardGap;
    clear->side = a.direction;
    // A local copy for the listener to capture by value; the loop's own entry is gone by the time
    // the arrow is pressed.
    const int direction = a.direction;
    Button* arrow = go->AddComponent<Button>();
    arrow->onClick.AddListener([this, direction] { SwitchWorld(direction); });
    (direction < 0 ? leftArrow_ : rightArrow_) = arrow;
  }

  // Enter and create stand on the same spot, so just one of them may be active. UpdateWorldDisplay
  // shows enter and hides create when there is a world; RefreshWorldList does the reverse when
  // there is none. Code that switches one must switch the other too.
  Button* enter = UI::CreateMenuButton(start, "进入世界", {0.5f, 0.25f}, {0, 0}, {250, 60},
                                       {0.2f, 0.7f, 0.2f, 1});
  enter->onClick.AddListener([this] { EnterSelectedWorld(); });
  enterWorldButton = enter->gameObject();
  Button* create = UI::CreateMenuButton(start, "创建新世界", {0.5f, 0.25f}, {0, 0}, {250, 60},
                                        {0.2f, 0.6f, 0.9f, 1});
  Ref<GameObject> host(start);
  // The naming step is given the start panel as its host here; the create button of the world
  // panel passes that panel's content instead.
  create->onClick.AddListener([this, host] { ShowWorldNameStep(host.Get()); });
  createWorldButton = create->gameObject();

  GameObject* bottom = Box(start, "BottomButtons", {0.5f, 0}, {0, 120}, {800, 80});
  auto* row = bottom->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 20;
  row->childAlignment = TextAnchor::MiddleCenter;
  row->childControlHeight = true;
  row->childForceExpandHeight = true;
  // Widths stay as each button sets them, while the row governs the heights. Five buttons of 120
  // with four gaps of 20 take 680 of the row's 800, so one more of the same size would just fill
  // it.
  row->childControlWidth = false;
  row->childForceExpandWidth = false;
  Ref<GameScene> sceneRef(&scene);
  // Member function pointers let one loop wire up buttons that differ only in label and in the
  // scene method they call.
  struct MenuEntry {
    const char* label;
    void (GameScene::*open)();
  };
  const MenuEntry menu[] = {
      {"🌍\n世界", &GameScene::OpenWorldPanel},          {"🏪\n商城", &GameScene::OpenShopPanel},
      {"⚙️\n设置", &GameScene::OpenSettingPanel}, {"📊\n记录", &GameScene::OpenRecordPanel},
      {"❓\n说明", &GameScene::OpenHelpPanel},
  };
  for (const MenuEntry& m : menu) {
    GameObject* go = UI::CreateObject(std::string(m.label) + "Button", bottom);
    RectTransform::Of(go)->sizeDelta = {120, 70};
    UI::AddImage(go, {0.98f, 0.98f, 0.98f, 0.95f});
    UI::AddShadow(go, {0, 0, 0, 0.08f}, {2, -2});
    UI::CreateLabel(go, "Text", m.label, 24, {0.15f, 0.15f, 0.15f, 1}, TextAnchor::MiddleCenter,
                    FontStyle::Bold);
    // Copied out of the entry because the menu array ends with this function, long before a press.
    auto open = m.open;
    go->AddComponent<Button>()->onClick.AddListener([sceneRef, open] {
      if (GameScene* s = sceneRef.Get()) (s->*open)();
    });
  }

  // The buttons in this corner are stacked 60 apart and are 50 high, so 10 stay free between them;
  // a further one would belong at -240.
  PlainButton(start, "RankingButton", "🏆 排行榜", 20, Color::white(), {1, 1}, {-100, -60},
              {120, 50}, {0.2f, 0.6f, 0.9f, 0.9f}, Color{0, 0, 0, 0.15f})
      ->onClick.AddListener([sceneRef] {
        if (GameScene* s = sceneRef.Get()) s->OpenRankingPanel();
      });
  PlainButton(start, "UpdateLogButton", "📝 更新日志", 18, Color::white(), {1, 1}, {-100, -120},
              {120, 50}, {0.7f, 0.4f, 0.8f, 0.9f}, Color{0, 0, 0, 0.15f})
      ->onClick.AddListener([sceneRef] {
        if (GameScene* s = sceneRef.Get()) s->OpenUpdateLogPanel();
      });
  Button* events = PlainButton(start, "RandomEventsButton", "随机事件", 18, Color::white(), {1, 1},
                               {-100, -180}, {120, 50}, {0.4f, 0.8f, 0.4f, 0.9f}, std::nullopt);
  events->onClick.AddListener([sceneRef] {
    GameScene* s = sceneRef.Get();
    if (!s) return;
    // Looked up at the press and not captured while building: CreateAllUI fills the scene's panel
    // handles only after the start panel and the other panels have been made.
    if (!s->randomEventsPanel) {
      Log::Warning("随机事件面板尚未初始化");
      return;
    }
    s->OpenRandomEventsPanel();
  });
  events->gameObject()->SetActive(false);

  GameObject* diamonds = Box(start, "DiamondDisplay", {0, 1}, {120, -60}, {200, 50});
  UI::AddImage(diamonds, {0.95f, 0.95f, 0.95f, 0.95f});
  UI::AddShadow(diamonds, {0, 0, 0, 0.1f}, {2, -2});
  // The scene keeps this label and writes the account's count into it from its own Update; the 0
  // stands here until the save manager exists.
  scene.diamondText =
      UI::CreateLabel(diamonds, "DiamondText", "💎 钻石: 0", 20, {0.15f, 0.15f, 0.15f, 1},
                      TextAnchor::MiddleCenter, FontStyle::Bold, 10, 0);

  // The card is not filled here: its labels stay empty until the coroutine runs the first refresh.
  StartCoroutine(RefreshWorldListAfterFirstFrame());
}

void GameSceneUICreator::CreateWorldPanel(GameScene& scene) {
  Ref<GameScene> sceneRef(&scene);
  // One close action serves both the overlay and its close button, so either way goes through the
  // scene. It holds a Ref to the scene, and a press after the scene has gone does nothing.
  auto close = [sceneRef] {
    if (GameScene* s = sceneRef.Get()) s->CloseWorldPanel();
  };
  auto p = MainScreenLayout::CreateOverlayPanel(canvas_.Get(), "WorldPanel", "选择世界",
                                                {1000, 700}, close);
  Button* create = UI::CreateButton(p.content, "CreateButton", "创建新世界", {0.5f, 0}, {0, 50},
                                    {300, 60}, {0.2f, 0.7f, 0.2f, 1});
  if (Text* label = create->gameObject()->GetComponentInChildren<Text>(true))
    label->fontStyle = FontStyle::Bold;
  Ref<GameObject> host(p.content);
  create->onClick.AddListener([this, host] { ShowWorldNameStep(host.Get()); });

  GameObject* area = UI::CreateObject("ScrollArea", p.content);
  // The create button is centred 50 above the bottom edge and is 60 high, so it reaches up to 80.
  // The list has to end above that or its rows would run under the button.
  UI::SetStretched(area, 40, 40, 120, 100);
  UI::AddImage(area, {0.9f, 0.9f, 0.9f, 1});
  UI::VerticalScrollList rows = UI::AddVerticalScrollList(area);
  rows.layout->childControlWidth = true;
  rows.layout->childForceExpandWidth = true;
  rows.layout->childControlHeight = true;

  MainScreenLayout::AddCloseButton(p.content, close);
  p.root->AddComponent<WorldPanel>();
  panels["WorldPanel"] = p.root;
}

void GameSceneUICreator::CreateShopPanel(GameScene& scene) {
  Ref<GameScene> sceneRef(&scene);
  auto close = [sceneRef] {
    if (GameScene* s = sceneRef.Get()) s->CloseShopPanel();
  };
  auto p = MainScreenLayout::CreateOverlayPanel(canvas_.Get(), "ShopPanel", "广告奖励商店",
                                                {900, 650}, close);
  // Stored before the component is checked, so that CreateAllUI can still hand the panel to the
  // scene when adding the component fails.
  panels["ShopPanel"] = p.root;
  ShopPanel* shop = p.root->AddComponent<ShopPanel>();
  if (!shop) {
    Log::Error("无法添加ShopPanel组件到面板!");
    return;
  }
  GameObject* area = UI::CreateObject("ShopArea", p.content);
  UI::SetStretched(area, 40, 40, 40, 100);
  GameObject* diamonds = Box(area, "DiamondDisplay", {0.5f, 1}, {0, -40}, {300, 60});
  UI::AddImage(diamonds, {0.2f, 0.2f, 0.2f, 0.3f});
  shop->diamondText = UI::CreateLabel(diamonds, "DiamondText", "钻石: 0", 24, {0.2f, 0.2f, 0.2f, 1},
                                      TextAnchor::MiddleCenter, FontStyle::Bold);
  MainScreenLayout::CreateScrollingText(
      area, "ContentArea",
      "<color=#2A5490><size=24><b>钻石商店</b></size></color>\n\n<color=#2A5490><size=20><b>"
      "观看广告获得钻石</b></size></color>\n每次观看完整广告可获得 <color=#F7DC6F><b>100 "
      "钻石</b></color>\n\n<color=#2A5490><size=20><b>钻石用途</b></size></color>\n• "
      "创建新世界（根据世界大小消耗不同数量）\n• 解锁特殊功能\n• "
      "购买高级道具\n\n<color=#2A5490><size=20><b>温馨提示</b></size></color>\n• "
      "钻石是全局资源，所有世界共享\n• 第一个小型世界免费创建\n• "
      "观看完整广告才能获得奖励\n\n<color=#666666><size=16>更多奖励请进入世界后访问世界商店</"
      "size></color>",
      0, 0, 150, 80);
  GameObject* buttons = UI::CreateObject("ButtonArea", area);
  UI::SetBottomBar(buttons, 120, 60);
  // The reward of 100 is plain text, written in the page above, in this button's label and in its
  // object name. None of them is derived from a value, so they have to be changed together.
  Button* ad = UI::CreateButton(buttons, "AdButton_观看广告获得100钻石", "观看广告获得100钻石",
                                {0.5f, 0.5f}, {0, 60}, {280, 60}, {0.2f, 0.7f, 0.2f, 1});
  if (Text* label = ad->gameObject()->GetComponentInChildren<Text>(true)) {
    label->fontSize = 16;
    label->fontStyle = FontStyle::Bold;
  }
  Ref<ShopPanel> shopRef(shop);
  ad->onClick.AddListener([shopRef] {
    if (ShopPanel* s = shopRef.Get()) s->OnDiamondButtonClicked();
  });
  // Below the button: how the last request went (the main screens have no
  // toasts).
  GameObject* status = Box(buttons, "AdStatus", {0.5f, 0.5f}, {0, 5}, {700, 34});
  shop->statusText = UI::CreateSafeTextComponent(status, "", 20, Color{0.3f, 0.3f, 0.3f, 1},
                                                 TextAnchor::MiddleCenter, FontStyle::Bold);
  MainScreenLayout::AddCloseButton(p.content, close);
}

void GameSceneUICreator::CreateSettingPanel(GameScene& scene) {
  Ref<GameScene> sceneRef(&scene);
  auto close = [sceneRef] {
    if (GameScene* s = sceneRef.Get()) s->CloseSettingPanel();
  };
  // 110 taller than the first rows and the slider need, below them, for
  // the colour-vision row: they keep their places from the top.
  auto p = MainScreenLayout::CreateOverlayPanel(canvas_.Get(), "SettingPanel", "设置", {900, 760},
                                                close);
  GameObject* area = UI::CreateObject("SettingsArea", p.content);
  UI::SetStretched(area, 40, 40, 150, 100);
  // May be null; the music switch then starts as on and the volume slider at 0.5. The listeners
  // fetch the instance again when a control is used, so they also reach a manager created later.
  AudioManager* audio = AudioManager::Instance();

  auto option = [area](const char* name, float y, bool on) {
    return UI::CreateOptionRow(area, name, {0, y}, on);
  };
  option("背景音乐", 100, audio ? audio->isMusicEnabled : true)
      ->onValueChanged.AddListener([](bool on) {
        if (AudioManager* a = AudioManager::Instance()) a->SetMusicEnabled(on);
      });
  // Effects on and off: both effect channels go silent, the music plays on.
  option("音效", 0, true)->onValueChanged.AddListener([](bool on) {
    if (AudioManager* a = AudioManager::Instance())
      a->SetSoundEffectVolume(on ? a->soundEffectVolume : 0);
  });
  option("通知", -100, true);
  // This row starts from the setting in force and writes each change straight back to it, without
  // passing through SettingPanel.
  option(ColorVisionAid::kRowName, -320, ColorVisionAid::Enabled())
      ->onValueChanged.AddListener([](bool on) { ColorVisionAid::SetEnabled(on); });

  GameObject* row = Box(area, "音量调节Slider", {0.5f, 0.5f}, {0, -250}, {600, 80});
  GameObject* label = Box(row, "Label", {0, 0.5f}, {120, 0}, {200, 60});
  AddText(label, "音量调节", 24, UIColors::BodyText, TextAnchor::MiddleLeft);
  GameObject* sgo = Box(row, "Slider", {0.3f, 0.5f}, {150, 0}, {300, 30});
  UIControls::SliderLook look;
  look.background = {0.3f, 0.3f, 0.3f, 1};
  look.fill = UIColors::ConfirmButton;
  look.handleSize = {30, 0};
  look.backgroundInsets = look.fillInsets = {5, 5, 5, 5};
  // Half of the 30 wide handle on each side: at 0 and at 1 its centre stops 15 short of the
  // slider's end, so the handle does not stick out.
  look.handleAreaInsets = {15, 15, 0, 0};
  look.handleOutline = UIControls::Effect{{0.2f, 0.2f, 0.2f, 0.5f}, {1, 1}};
  Slider* slider = UIControls::BuildSlider(
      sgo, look, {0, 1, audio ? audio->backgroundMusicVolume : 0.5f, false});

  MainScreenLayout::AddCloseButton(p.content, close);
  auto* panel = p.root->AddComponent<SettingPanel>();
  panel->backgroundMusicSlider = slider;
  // Attached after BuildSlider has put in the starting value, so only changes from here on set
  // sliderMoved.
  slider->onValueChanged.AddListener([moved = Ref<SettingPanel>(panel)](float) {
    if (SettingPanel* sp = moved.Get()) sp->sliderMoved = true;
  });
  panels["SettingPanel"] = p.root;
}

// ---------------------------------------------------------------- world card

Routine GameSceneUICreator::RefreshWorldListAfterFirstFrame() {
  // One frame and then a tenth of a second pass before the card is filled. OnMainScreensShown may
  // refresh it sooner; the later refresh then simply finds the same world again by its id.
  co_await WaitFrame();
  co_await WaitSeconds(0.1f);
  RefreshWorldList();
}

// Brings the card to the world that was just left. Only the id is set, because that world's place
// in the list may have changed; RefreshWorldList turns the id into an index. With no current world
// the card keeps the one it showed before.
void GameSceneUICreator::OnMainScreensShown() {
  WorldManager* manager = WorldManager::Instance();
  if (const WorldSaveData* left = manager ? manager->GetCurrentWorld() : nullptr)
    shownWorldId_ = left->worldId;
  RefreshWorldList();
}

// Settles the selection and redraws the card. The id last shown decides first; if that world is
// gone, the old index is kept and pulled into range. When the third of three worlds is deleted,
// index 2 becomes 1 and the new last world is shown.
void GameSceneUICreator::RefreshWorldList() {
  Text* name = worldNameText.Get();
  Text* info = worldInfoText.Get();
  Image* card = worldCardBg.Get();
  if (!name || !info || !card) {
    Log::Warning("GameSceneUICreator: UI elements not initialized yet, skipping RefreshWorldList");
    return;
  }
  if (!WorldManager::Instance())
    Log::Warning("GameSceneUICreator: WorldManager.Instance is null, using empty world list");
  // Has to be set before the next line, since availableWorlds returns the empty list while it is
  // false. The early return above leaves it unset, so the list stays closed until the card exists.
  refreshed_ = true;
  const std::vector<WorldSaveData>& worlds = availableWorlds();
  // With one world or none the arrows have nowhere to go: they look it.
  for (Button* arrow : {leftArrow_.Get(), rightArrow_.Get()})
    if (arrow) UIControls::DrawRefused(*arrow, worlds.size() <= 1);
  if (!worlds.empty()) {
    // Stay on the world the card showed while it is still in the list.
    for (size_t i = 0; !shownWorldId_.empty() && i < worlds.size(); ++i)
      if (worlds[i].worldId == shownWorldId_) currentWorldIndex = static_cast<int>(i);
    const int count = static_cast<int>(worlds.size());
    if (currentWorldIndex >= count) currentWorldIndex = count - 1;
    if (currentWorldIndex < 0) currentWorldIndex = 0;
    UpdateWorldDisplay();
    return;
  }
  // With no world on the card there is no id to look for, so the next refresh that finds worlds
  // goes by the index alone.
  shownWorldId_.clear();
  name->text = "没有世界";
  info->text = "点击下方的\"创建新世界\"按钮\n开始你的第一个生态世界";
  card->color = {0.9f, 0.9f, 0.9f, 0.5f};
  if (GameObject* b = enterWorldButton.Get()) b->SetActive(false);
  if (GameObject* b = createWorldButton.Get()) b->SetActive(true);
}

// Draws the world at currentWorldIndex without moving the index. With no worlds, a missing label
// or an index out of range it returns and leaves the card as it was, so callers settle the index
// first.
void GameSceneUICreator::UpdateWorldDisplay() {
  const std::vector<WorldSaveData>& worlds = availableWorlds();
  Text* name = worldNameText.Get();
  Text* info = worldInfoText.Get();
  Image* card = worldCardBg.Get();
  if (worlds.empty() || !name || !info || !card) return;
  if (currentWorldIndex < 0 || currentWorldIndex >= static_cast<int>(worlds.size())) return;
  const WorldSaveData& w = worlds[static_cast<size_t>(currentWorldIndex)];
  // Noted together with the drawing: EnterSelectedWorld takes this id as proof of what the player
  // sees.
  shownWorldId_ = w.worldId;
  name->text = w.worldName.empty() ? "未知世界" : w.worldName;
  std::string_view mode = "未知模式";
  // A mode without a row in the table shows the unknown label and leaves the card's colour
  // unchanged.
  if (const GameModeTraits* row = FindGameMode(w.gameMode)) {
    card->color = row->cardColor;
    mode = row->name;
  }
  // Six lines, the number the info text's spacing and overflow were fitted to; an extra line would
  // run further down the card.
  info->text = fmt::format(
      "大小: {0}\n模式: {1}\n创建时间: {2}\n最后游玩: {3}\n游戏时长: {4}\n最高生物数: {5}",
      w.worldSize.name.empty() ? std::string("未知大小") : w.worldSize.name, mode,
      w.createdTime.DateText(), w.lastPlayTime.DateMinuteText(), FormatPlayTime(w.totalPlayTime),
      w.maxCreaturesAlive);
  if (GameObject* b = enterWorldButton.Get()) b->SetActive(true);
  if (GameObject* b = createWorldButton.Get()) b->SetActive(false);
}

// Cuts off and does not round: 7500 seconds give 2 hours and, from the remaining 300, 5 minutes,
// while 59 seconds read as 0 minutes. Below one hour the hours are left out.
std::string GameSceneUICreator::FormatPlayTime(float seconds) {
  const int hours = static_cast<int>(seconds / 3600);
  const int minutes = static_cast<int>(std::fmod(seconds, 3600.0f) / 60);
  if (hours <= 0) return fmt::format("{0}分钟", minutes);
  return fmt::format("{0}小时 {1}分钟", hours, minutes);
}

void GameSceneUICreator::SwitchWorld(int direction) {
  const int count = static_cast<int>(availableWorlds().size());
  // The same limit at which RefreshWorldList draws the arrows as refused; here the press itself is
  // ignored.
  if (count <= 1) return;
  // The list may have changed since the card was drawn: step from the
  // world it shows.
  RefreshWorldList();
  int index = currentWorldIndex + direction;
  // The list wraps round: with three worlds, a step left from 0 gives -1 and becomes 2, and a step
  // right from 2 gives 3 and becomes 0.
  if (index < 0) index = count - 1;
  if (index >= count) index = 0;
  currentWorldIndex = index;
  UpdateWorldDisplay();
}

void GameSceneUICreator::EnterSelectedWorld() {
  const std::vector<WorldSaveData>& worlds = availableWorlds();
  if (worlds.empty() || currentWorldIndex < 0 ||
      currentWorldIndex >= static_cast<int>(worlds.size()))
    return;
  // What the card shows is what is entered; a card behind the list is
  // brought up to date instead of entering a world the player never saw.
  const std::string id = worlds[static_cast<size_t>(currentWorldIndex)].worldId;
  if (id != shownWorldId_) {
    // If the card shows one world and the index now points at another, this press only redraws the
    // card. The next press enters the world then on view, provided the list has not changed again.
    RefreshWorldList();
    return;
  }
  if (WorldManager* manager = WorldManager::Instance()) manager->LoadWorld(id);
}

}  // namespace vd
