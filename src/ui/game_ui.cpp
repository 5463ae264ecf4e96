// GameUI: building the HUD, the details refresh, the volume sliders and the
// way out of a world.
#include "ui/game_ui.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "audio/audio_manager.h"
#include "interaction/camera_rig.h"
#include "interaction/unified_camera_controller.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "simulation/creature_manager.h"
#include "simulation/object_cache.h"
#include "simulation/object_pool.h"
#include "simulation/species.h"
#include "simulation/time_speed_controller.h"
#include "simulation/world_camera.h"
#include "ui/attribute_panel.h"
#include "platform/ui/toggle.h"
#include "ui_common/color_vision_aid.h"
#include "ui/ecosystem_views.h"
#include "ui/skill_tree_ugui.h"
#include "ui/world_shop_manager.h"
#include "ui_common/ui_common.h"
#include "worlds/main_screens.h"
#include "worlds/world_manager.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

constexpr Color kBlueButton{0.2f, 0.5f, 0.8f, 1};
constexpr Color kSliderBackground{0.8f, 0.8f, 0.8f, 1};
constexpr Color kSliderFill{0.2f, 0.6f, 0.9f, 1};

// The in-world systems a visit creates, each on an object named after it,
// in the order they are cleaned up. Those the game does not have yet are
// simply not found.
constexpr const char* kWorldSystems[] = {
    "CreatureSelector",   "InteractionManager",     "GameEventSystem",
    "MobileInputHandler", "MessageDisplay",         "TutorialManager",
    "WorldShopManager",   "PopulationSkillManager", "PopulationSkillTreeUI"};

// The main-screen panels that must come back closed.
constexpr MainPanel kMainPanels[] = {MainPanel::EvolutionPanel,   MainPanel::WorldPanel,
                                     MainPanel::ShopPanel,        MainPanel::SettingPanel,
                                     MainPanel::RecordPanel,      MainPanel::RankingPanel,
                                     MainPanel::RandomEventsPanel};

// What lives in a world and goes with it.
constexpr const char* kWorldThingTags[] = {"Tree", "Egg", "Fruit"};

// A null text is ignored, and an equal string is not assigned again, so Update and the slider
// listeners can call this as often as they like and touch the text only when it really differs.
void SetTextIfChanged(Text* text, const std::string& value) {
  if (text && text->text != value) text->text = value;
}


// The HUD's volume slider, 0..1, filling left to right.
Slider* CreateVolumeSlider(GameObject* parent, const char* name, Vector2 position, float value) {
  GameObject* go = UI::CreateObject(name, parent);
  UI::SetAnchored(go, {0.5f, 0.5f}, position, {400, 40});
  UIControls::SliderLook look;
  look.background = kSliderBackground;
  look.fill = kSliderFill;
  look.handleSize = {20, 0};  // 20 wide, the slide area's 30 tall
  // The range is 0 to 1 and the handle starts at `value`. Callers add their listener after this
  // returns, so the starting value has to be put into the label separately.
  return UIControls::BuildSlider(go, look, {0, 1, value, false});
}

// Used for both the label's first text and each slider move, so the two cannot drift apart in
// wording; 0.3 gives "背景音乐: 30%".
std::string MusicLabel(float v) {
  return fmt::format("背景音乐: {0}%", GameUI::VolumePercent(v));
}
std::string SoundLabel(float v) {
  return fmt::format("音效: {0}%", GameUI::VolumePercent(v));
}

}  // namespace

// Widens to double before scaling, so 0.3f (slightly above 0.3) becomes about 30.000001 and rounds
// to 30, where plain truncation could lose a percent on values slightly below. Nothing is clamped:
// the result is 0 to 100 only because the sliders keep to 0..1.
int GameUI::VolumePercent(float value) {
  // The default rounding mode rounds halves to even: 12.5 -> 12, 37.5 -> 38.
  return static_cast<int>(std::nearbyint(static_cast<double>(value) * 100));
}

// Registered here rather than in Start, so the way out of the world can be found through the
// service before the HUD is built. OnDestroy withdraws the same pointer.
void GameUI::Awake() {
  Service<WorldExitSource>::Provide(this, this);
}

// Runs after ExitWorld as well as without it, so each object is looked up again and skipped when
// it is already gone.
void GameUI::OnDestroy() {
  Service<WorldExitSource>::Withdraw(this);
  // However the HUD goes (a cancelled start-world dialog takes it without an
  // exit), its canvas and the speed controller made with it go too.
  if (Canvas* canvas = mainCanvas.Get()) Destroy(canvas->gameObject());
  // The marks are an object of their own, not a child of the canvas, so destroying the canvas does
  // not take them; ExitWorld leaves them to this line.
  if (GameObject* marks = speciesMarks.Get()) Destroy(marks);
  // Looked up through Instance, not through a stored reference, because the HUD may have adopted a
  // controller that existed before it.
  if (TimeSpeedController* speed = TimeSpeedController::Instance()) Destroy(speed->gameObject());
}

// The canvas must be made and stored in mainCanvas before anything else: the panel and DNA
// builders use it as parent without a null check. The marks' object is remembered only so that
// OnDestroy can remove it.
void GameUI::Start() {
  Canvas* canvas = UI::CreateCanvas(kCanvasName, 100, 0);
  mainCanvas = canvas;
  UI::EnsureEventSystem();
  GameObject* marks = GameObject::Create("SpeciesMarks");
  marks->AddComponent<SpeciesMarkLayer>();
  speciesMarks = marks;
  CreateDetailsPanel();
  CreateSettingsPanel();
  // Anchored to the top-right corner, so the negative offsets move the button inwards. The
  // listener holds a Ref and checks it, which covers a press that arrives when this GameUI is
  // gone.
  CreateButton("ExitButton", "退出世界", {1, 1}, {-100, -50}, {150, 60}, {0.8f, 0.2f, 0.2f, 1})
      ->onClick.AddListener([self = Ref<GameUI>(this)] {
        if (GameUI* ui = self.Get()) ui->ExitWorld();
      });
  CreateBottomButtons();
  CreateDnaDisplay();
  // The ecosystem's button, gauge, story card and panel, in the corner the
  // HUD leaves free (ecosystem_views.h).
  EcosystemViews::Attach(*canvas->gameObject());
}

// Parents the button to the HUD canvas and returns it so that the caller can attach its own
// action; without a canvas the parent passed on is null.
Button* GameUI::CreateButton(const char* name, const char* label, Vector2 anchor, Vector2 position,
                             Vector2 size, Color color) {
  Canvas* canvas = mainCanvas.Get();
  return UI::CreateButton(canvas ? canvas->gameObject() : nullptr, name, label, anchor, position,
                          size, color);
}

// ---------------------------------------------------------------- panels

void GameUI::CreateDetailsPanel() {
  // Builds a full-screen panel with two layers: a mask that closes it when pressed, and the
  // content above the mask. The panel is built once and hidden; ShowDetailsPanel and
  // HideDetailsPanel only switch it on and off.
  GameObject* panel = UI::CreateObject("DetailsPanel", mainCanvas.Get()->gameObject());
  UI::SetStretched(panel);
  detailsPanel = panel;
  Ref<GameUI> self(this);
  auto hide = [self] {
    if (GameUI* ui = self.Get()) ui->HideDetailsPanel();
  };

  // Must be created before the content panel: later siblings draw above earlier ones, so the other
  // order would put the mask over the text and the close button.
  GameObject* mask = UI::CreateObject("Mask", panel);
  UI::SetStretched(mask);
  UI::AddImage(mask, UIColors::Mask);
  mask->AddComponent<Button>()->onClick.AddListener(hide);

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, {700, 500});
  UI::AddImage(content, UIColors::ContentPanel);
  UI::AddShadow(content, {0, 0, 0, 0.15f}, {4, -4});

  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  GameObject* title = UI::CreateObject("Title", bar);
  UI::SetStretched(title);
  UI::CreateSafeTextComponent(title, "世界详情", 36, UIColors::Title, TextAnchor::MiddleCenter, FontStyle::Bold);

  GameObject* area = UI::CreateObject("TextArea", content);
  UI::SetStretched(area, 40, 40, 40, 100);
  // Starts empty on purpose: the first text comes from Update when the panel is opened, and stays
  // empty if there is no creature manager then.
  Text* text = UI::CreateSafeTextComponent(area, "", 18, UIColors::BodyText, TextAnchor::UpperLeft);
  text->lineSpacing = 1.3f;
  detailsText = text;

  Button* close = UI::CreateCloseButton(content);
  close->onClick.AddListener(hide);
  ModalPanel::Mark(panel, close);
  panel->SetActive(false);
}

// Built once and hidden. The sliders take the volumes in force at this moment; showing the panel
// later does not read them again, so a volume changed elsewhere would not move them.
void GameUI::CreateSettingsPanel() {
  GameObject* panel = UI::CreateObject("InGameSettingPanel", mainCanvas.Get()->gameObject());
  UI::SetStretched(panel);
  // Dark and catching presses, but no close area: only the buttons close it.
  UI::AddImage(panel, {0, 0, 0, 0.8f});
  settingPanel = panel;
  Ref<GameUI> self(this);

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  // Taller than the two sliders and the buttons need, for the colour-vision
  // row between them.
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, {800, 700});
  UI::AddImage(content, {0.85f, 0.85f, 0.85f, 1});

  GameObject* titleBg = UI::CreateObject("TitleBG", content);
  UI::SetTopBar(titleBg, 100, 50);
  UI::AddImage(titleBg, UIColors::TitleBar);
  GameObject* title = UI::CreateObject("Title", titleBg);
  UI::SetAnchored(title, {0.5f, 0.5f}, {0, 0}, {400, 80});
  UI::CreateSafeTextComponent(title, "设置", 48, Color::white());

  AudioManager* audio = AudioManager::Instance();
  // Without an audio manager the music slider starts at 100%, and moving it changes only its
  // label. The manager is looked up again on each move, so one that appears later is still
  // reached.
  const float music = audio ? audio->backgroundMusicVolume : 1.0f;
  const float sound = AudioListener::volume();

  // Captures `content` by reference, which is fine only because it is called while this method
  // runs. The slider listeners outlive the method, so they capture their label as a Ref by value.
  auto label = [&](const char* name, Vector2 position, const std::string& text) {
    GameObject* go = UI::CreateObject(name, content);
    // 44 high, not 40: a line of this font at 28 is about 41.
    UI::SetAnchored(go, {0.5f, 0.5f}, position, {400, 44});
    return UI::CreateSafeTextComponent(go, text, 28, UIColors::BodyText);
  };
  Ref<Text> musicLabel(label("BGMusicLabel", {0, 100}, MusicLabel(music)));
  Slider* musicSlider = CreateVolumeSlider(content, "BGMusicSlider", {0, 40}, music);
  musicSlider->onValueChanged.AddListener([musicLabel](float v) {
    if (AudioManager* a = AudioManager::Instance()) a->SetBackgroundMusicVolume(v);
    SetTextIfChanged(musicLabel.Get(), MusicLabel(v));
  });
  Ref<Text> soundLabel(label("SFXLabel", {0, -40}, SoundLabel(sound)));
  Slider* soundSlider = CreateVolumeSlider(content, "SFXSlider", {0, -100}, sound);
  soundSlider->onValueChanged.AddListener([soundLabel](float v) {
    AudioListener::SetVolume(v);
    SetTextIfChanged(soundLabel.Get(), SoundLabel(v));
  });

  UI::CreateOptionRow(content, ColorVisionAid::kRowName, {0, -180}, ColorVisionAid::Enabled())
      ->onValueChanged.AddListener([](bool on) { ColorVisionAid::SetEnabled(on); });

  GameObject* buttons = UI::CreateObject("ButtonContainer", content);
  // Anchored to the bottom edge while the rows above are anchored to the centre. With a height of
  // 700 the bottom is at -350, so 80 above it is -270 in the rows' terms, 90 below the
  // colour-vision row at -180. Changing the height moves the buttons but not the rows.
  UI::SetAnchored(buttons, {0.5f, 0}, {0, 80}, {600, 100});
  UI::CreateButton(buttons, "BackButton", "返回游戏", {0, 0.5f}, {100, 0}, {180, 60},
                   UIColors::ConfirmButton)
      ->onClick.AddListener([self] {
        if (GameUI* ui = self.Get()) ui->HideSettingPanel();
      });
  UI::CreateButton(buttons, "ReturnButton", "返回主菜单", {1, 0.5f}, {-100, 0}, {180, 60},
                   UIColors::CancelButton)
      ->onClick.AddListener([self] {
        // Takes the same path as the HUD's exit button, so the world is saved here too.
        if (GameUI* ui = self.Get()) ui->ExitWorld();
      });

  Button* close = UI::CreateCloseButton(content);
  close->onClick.AddListener([self] {
    if (GameUI* ui = self.Get()) ui->HideSettingPanel();
  });
  ModalPanel::Mark(panel, close);
  panel->SetActive(false);
}

void GameUI::ShowDetailsPanel() {
  // Has to come before the Update call below, which returns early while the panel is inactive and
  // would leave the old text.
  if (GameObject* p = detailsPanel.Get()) p->SetActive(true);
  // Current from the frame it opens, not one frame later.
  Update();
}
void GameUI::HideDetailsPanel() {
  if (GameObject* p = detailsPanel.Get()) p->SetActive(false);
}
void GameUI::ShowSettingPanel() {
  if (GameObject* p = settingPanel.Get()) p->SetActive(true);
}
void GameUI::HideSettingPanel() {
  if (GameObject* p = settingPanel.Get()) p->SetActive(false);
}

// ---------------------------------------------------------------- buttons

void GameUI::CreateBottomButtons() {
  // The row is anchored bottom-left with 120-wide buttons at x = 120, 250, 380, 510, 640 and, for
  // the time-speed button, 770: a step of 130 leaves a gap of 10. A new button should keep that
  // step, and its place in the row must not be taken by the time-speed button, which sets its
  // position itself.
  Ref<GameUI> self(this);
  CreateButton("DetailsButton", "详情", {0, 0}, {120, 60}, {120, 60}, kBlueButton)
      ->onClick.AddListener([self] {
        if (GameUI* ui = self.Get()) ui->ShowDetailsPanel();
      });
  CreateButton("SettingsButton", "设置", {0, 0}, {250, 60}, {120, 60}, kBlueButton)
      ->onClick.AddListener([self] {
        if (GameUI* ui = self.Get()) ui->ShowSettingPanel();
      });
  // The world shop and the attribute panel come with their managers; until
  // a world has them, their buttons do nothing.
  CreateButton("ShopButton", "商店", {0, 0}, {380, 60}, {120, 60}, {0.7f, 0.5f, 0.2f, 1})
      ->onClick.AddListener([] {
        if (WorldShopManager* shop = WorldShopManager::Instance()) shop->ToggleShopPanel();
      });
  // CenterCamera and OpenSkillTree use no state of this object, so they are passed directly,
  // without the Ref the other listeners need.
  CreateButton("CenterButton", "回到中心", {0, 0}, {510, 60}, {120, 60}, {0.5f, 0.2f, 0.7f, 1})
      ->onClick.AddListener(CenterCamera);
  CreateButton("SkillTreeButton", "技能树", {0, 0}, {640, 60}, {120, 60}, {0.4f, 0.7f, 0.4f, 1})
      ->onClick.AddListener(OpenSkillTree);
  CreateTimeSpeedButton(mainCanvas.Get()->gameObject());
  // Sits under the DNA counter at the top left: both are 50 high and their positions are 60 apart,
  // which leaves 10 between them.
  CreateButton("AttributeButton", "属性加点", {0, 1}, {120, -120}, {120, 50}, {0.4f, 0.7f, 0.9f, 1})
      ->onClick.AddListener([] {
        if (DNAManager* dna = DNAManager::Instance()) AttributePanel::Toggle(*dna);
      });
}

// Built by hand instead of through CreateButton because the controller needs the label as well as
// the button, to show the current speed on it.
void GameUI::CreateTimeSpeedButton(GameObject* canvas) {
  GameObject* go = UI::CreateObject("TimeSpeedButton", canvas);
  UI::SetAnchored(go, {0, 0}, {770, 60}, {120, 60});
  UI::AddImage(go, {0.3f, 0.6f, 0.3f, 1});
  auto* button = go->AddComponent<Button>();
  GameObject* labelGo = UI::CreateObject("Text", go);
  UI::SetStretched(labelGo);
  Text* label =
      UI::CreateSafeTextComponent(labelGo, "1x", 24, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
  auto* controller = GameObject::Create("TimeSpeedController")->AddComponent<TimeSpeedController>();
  // A controller left from before keeps the clock; this one went with its object.
  if (TimeSpeedController* live = TimeSpeedController::Instance()) controller = live;
  // Done after the choice above, so the controller that really runs the clock gets this HUD's
  // button and label, whether it is the new one or an older one.
  controller->SetSpeedButton(button, label);
  Log::Info("时间流速控制按钮创建成功");

  // More than the button's label says the world stands still: a small mark
  // just above it, clear of the world's middle, that takes no presses.
  GameObject* mark = UI::CreateObject("PausedMark", go);
  UI::SetAnchored(mark, {0.5f, 1}, {0, 26}, {120, 36});
  UI::AddImage(mark, {0.1f, 0.1f, 0.1f, 0.85f})->raycastTarget = false;
  UI::CreateLabel(mark, "Text", "已暂停", 20, Color::white())->raycastTarget = false;
  // Hidden until Update finds the controller paused; nothing else in this class switches it.
  mark->SetActive(false);
  pausedMark = mark;
}

void GameUI::CreateDnaDisplay() {
  GameObject* go = UI::CreateObject("DNAUI", mainCanvas.Get()->gameObject());
  UI::SetAnchored(go, {0, 1}, {120, -60}, {200, 50});
  UI::AddImage(go, {0.1f, 0.1f, 0.1f, 0.8f});
  GameObject* textGo = UI::CreateObject("DNAText", go);
  UI::SetStretched(textGo);
  // Without a DNA manager yet the counter stays at 0; the manager finds it
  // when it starts.
  Text* label = UI::CreateSafeTextComponent(textGo, "DNA: 0", 20, Color{0, 1, 1, 1});
  if (DNAManager* dna = DNAManager::Instance()) dna->SetDNATextReference(label);
}

// Puts the camera over the world's origin at its fixed depth, then resets the controller if the
// camera has one. Without a main camera nothing happens.
void GameUI::CenterCamera() {
  Camera* cam = Camera::main();
  if (!cam) return;
  cam->transform().SetPosition({0, 0, WorldCamera::kDepth});
  if (auto* controller = cam->GetComponent<UnifiedCameraController>()) controller->ResetToDefault();
}

// Creates the skill tree screen on the first press and reuses it afterwards. As the call toggles,
// a second press closes the panel.
void GameUI::OpenSkillTree() {
  Log::Info("OpenSkillTreePanel 被调用");
  SkillTreeUGUI* screen = SkillTreeUGUI::Instance();
  if (!screen) {
    Log::Info("创建新的SkillTreeUGUI");
    screen = GameObject::Create("SkillTreeUGUI")->AddComponent<SkillTreeUGUI>();
  } else {
    Log::Info("找到现有的SkillTreeUGUI");
  }
  // A standard exception from the panel is logged and ends here, so it does not travel on through
  // the button's press handling.
  try {
    screen->TogglePanel();
  } catch (const std::exception& e) {
    Log::Error("调用TogglePanel时发生异常: {0}", e.what());
    Log::Error("异常堆栈: {0}", "(C++ 异常不带调用栈)");
  }
}

// ---------------------------------------------------------------- refresh

void GameUI::Update() {
  // Comes before the early returns below, so the paused mark follows the controller even while the
  // details panel is closed. No controller counts as not paused.
  if (GameObject* mark = pausedMark.Get()) {
    const TimeSpeedController* speed = TimeSpeedController::Instance();
    const bool paused = speed && speed->IsPaused();
    if (mark->activeSelf() != paused) mark->SetActive(paused);
  }
  GameObject* panel = detailsPanel.Get();
  // The statistics text is built only while the panel is open. ShowDetailsPanel also calls this
  // method directly, so it must stay harmless when run twice in a frame.
  if (!panel || !panel->activeSelf()) return;
  CreatureManager* registry = CreatureManager::Instance();
  if (!registry) return;  // keeps the last counts
  SetTextIfChanged(detailsText.Get(), registry->GetStatsText());
}

// ---------------------------------------------------------------- leaving

void GameUI::CleanUpWorldSystems() {
  // Finds each system by its object name and skips those not present. A system whose object is
  // renamed, or a new one missing from kWorldSystems, would stay behind after the visit.
  Log::Info("开始清理世界内系统组件");
  if (GameObject* missions = MainPanelsByName::Find("MissionSystem")) {
    Destroy(missions);
    Log::Info("清理任务系统");
  }
  if (GameObject* canvas = MainPanelsByName::Find("MissionCanvas")) {
    Destroy(canvas);
    Log::Info("清理任务Canvas");
  }
  for (const char* name : kWorldSystems) {
    if (GameObject* go = MainPanelsByName::Find(name)) {
      Log::Info("清理系统: {0}", name);
      Destroy(go);
    }
  }
  Log::Info("世界内系统组件清理完成");
}

// Leaves the world in a fixed order: normal time, save, removal of the world's systems and things,
// main screens back, and the HUD itself last. Both the exit button and the settings panel's return
// button come here.
void GameUI::ExitWorld() {
  if (TimeSpeedController* speed = TimeSpeedController::Instance()) {
    speed->ResumeBySystem();
    Destroy(speed->gameObject());
  }
  // Normal time on the main screens whatever the controller did.
  Time::SetTimeScale(1);
  WorldManager* worlds = WorldManager::Instance();
  // Must stay ahead of every removal of creatures and world things below; saving afterwards would
  // find the world already being taken apart.
  if (worlds) worlds->SaveCurrentWorld();
  if (CreatureManager* registry = CreatureManager::Instance()) Destroy(registry->gameObject());
  CleanUpWorldSystems();
  // The rig lets go of what it tracks before the creatures are destroyed below, so it is not left
  // following one of them.
  if (WorldCameraRig* rig = Service<WorldCameraRig>::Get()) rig->ClearTrackingState();
  CameraRig::RemoveController();
  // Creatures carry their species' name as their tag, so going through the species table reaches
  // them all without the creature manager, whose destruction was already requested above.
  for (const SpeciesTraits& s : kSpecies)
    for (GameObject* go : GameObject::FindGameObjectsWithTag(s.name)) Destroy(go);
  for (const char* tag : kWorldThingTags)
    for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) Destroy(go);
  // What the world made around its living things: the idle fruit, eggs and
  // dead creatures of the pool (which go with it), the snapshots, the walls.
  if (ObjectPool* pool = ObjectPool::Instance()) Destroy(pool->gameObject());
  if (ObjectCache* cache = ObjectCache::Instance()) Destroy(cache->gameObject());
  if (GameObject* walls = MainPanelsByName::Find("WorldBoundaries")) Destroy(walls);
  // With a world manager it brings the main screens back; without one, only the start panel is
  // shown.
  if (worlds) {
    worlds->ShowAllMainPanels();
  } else if (GameObject* start = MainPanelsByName::Find(MainPanel::StartPanel)) {
    start->SetActive(true);
  }
  // Must follow the step that shows the main screens, or that step could open these panels again.
  // StartPanel is not in the list and so stays visible.
  for (MainPanel panel : kMainPanels)
    if (GameObject* go = MainPanelsByName::Find(panel)) go->SetActive(false);
  if (Canvas* canvas = mainCanvas.Get()) Destroy(canvas->gameObject());
  // Comes last, as the steps above still use this object's members. Its OnDestroy then withdraws
  // the exit service and removes the species marks.
  Destroy(gameObject());
}

}  // namespace vd
