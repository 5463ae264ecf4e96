/*
 * Shows the unfinished missions as cards on the HUD and announces finished ones with pop-ups.
 * Start builds the panel; from then on Update compares the mission system's lists and counters
 * with how far this panel has got, rebuilds the cards on new completions and otherwise refreshes
 * their progress in place at an interval. items_ runs in step with the unfinished missions in list
 * order, so the code that fills it and the code that reads it must skip the same missions.
 * completionsShown_ is the position of the next pop-up in completedMissions, and completedAt_
 * holds the time each completion was noticed.
 */
#include "ui/mission_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "interaction/interaction_manager.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/tutorial_manager.h"
#include "ui_common/message_display.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

constexpr Vector2 kExpandedSize{380, 400};
// The height equals the 60 given to the title bar, so the bar is what remains when the list is
// hidden. Change the two together.
constexpr Vector2 kCollapsedSize{380, 60};
// The list is 400 - 75 - 5 = 320 high, exactly what four cards need, so a taller card needs a
// taller panel or fewer cards.
constexpr float kItemHeight = 70;
constexpr const char* kExpandedMark = "－";
constexpr const char* kCollapsedMark = "＋";

// A text in the standard font (the panel's own look).
Text* PanelText(GameObject* go, std::string_view s, int size, Color color, TextAnchor alignment,
                FontStyle style) {
  auto* t = go->AddComponent<Text>();
  t->text = std::string(s);
  t->font = FontManager::GetStandardFont();
  t->fontSize = size;
  t->color = color;
  t->alignment = alignment;
  t->fontStyle = style;
  UI::KeepLegibleOnItsBox(t);
  return t;
}

void SetIfChanged(Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

}  // namespace

// Tested from the top down, so each limit belongs to the higher band: 3 of 4 gives 0.75 and the
// yellow-green, 1 of 4 gives 0.25 and the blue. Full green needs a ratio of 1.
Color MissionPanel::ProgressColor(float ratio) {
  if (ratio >= 1) return {0.2f, 0.8f, 0.2f, 0.95f};
  if (ratio >= 0.7f) return {0.5f, 0.7f, 0.2f, 0.9f};
  if (ratio >= 0.3f) return {0.8f, 0.6f, 0.2f, 0.9f};
  return {0.25f, 0.65f, 0.95f, 0.9f};
}

// The mission system is expected on the same object as this panel. It is looked up on each call
// and may be null, which the callers check.
MissionSystem* MissionPanel::System() const {
  return gameObject()->GetComponent<MissionSystem>();
}

void MissionPanel::Start() {
  // A missing font is logged but does not stop the build.
  if (!FontManager::GetStandardFont())
    Log::Error("字体资源缺失！任务面板可能无法正常显示文本。");
  CreateMissionPanel();
  // The cards have just been filled, so the first timed refresh may wait a full interval.
  lastRefreshTime = Time::timeAsDouble();
}

void MissionPanel::OnDestroy() {
  // The panel hangs under a canvas, not under this object, so it would stay behind if it were not
  // destroyed here.
  if (GameObject* panel = missionPanel.Get()) Destroy(panel);
}

// ---------------------------------------------------------------- building

void MissionPanel::CreateMissionPanel() {
  if (missionPanel.Get()) {
    Log::Info("任务面板已存在，跳过创建");
    return;
  }
  GameObject* parent = HudCanvas::Find();
  if (parent) {
    Log::Info("使用现有GameCanvas");
  } else {
    parent = UI::CreateCanvas("MissionCanvas", 5, 0)->gameObject();
    Log::Info("创建专用MissionCanvas");
  }

  GameObject* panel = UI::CreateObject("MissionPanel", parent);
  // Anchored to the middle of the right edge: half the width is 190, so an offset of -200 leaves a
  // gap of 10 to the screen's edge.
  UI::SetAnchored(panel, {1, 0.5f}, {-200, 0}, kExpandedSize);
  UI::AddImage(panel, {0.97f, 0.97f, 0.97f, 0.96f});
  UI::AddShadow(panel, {0, 0, 0, 0.12f}, {3, -3});
  UI::AddOutline(panel, {0.2f, 0.6f, 0.9f, 0.4f}, {1, 1});

  GameObject* bar = UI::CreateObject("TitleBar", panel);
  UI::SetTopBar(bar, 60, 30);
  UI::AddImage(bar, {0.25f, 0.65f, 0.95f, 1});
  UI::AddShadow(bar, {0, 0, 0, 0.2f}, {0, -2});
  GameObject* title = UI::CreateObject("Title", bar);
  UI::SetStretched(title, 15, 0, 0, 0, {0, 0}, {0.85f, 1});
  PanelText(title, "任务目标", 24, Color::white(), TextAnchor::MiddleLeft, FontStyle::Bold);
  UI::AddShadow(title, {0, 0, 0, 0.3f}, {1, -1});

  GameObject* collapse = UI::CreateObject("CollapseButton", bar);
  UI::SetStretched(collapse, 0, 0, 0, 0, {0.85f, 0.15f}, {0.95f, 0.85f});
  Image* look = UI::AddImage(collapse, Color::white());
  auto* button = collapse->AddComponent<Button>();
  button->targetGraphic = look;
  button->colors.normalColor = {1, 1, 1, 0.3f};
  button->colors.highlightedColor = {1, 1, 1, 0.5f};
  button->colors.pressedColor = {1, 1, 1, 0.7f};
  // A clicked button keeps the selection; it should still look at rest, or
  // the white mark vanishes on it.
  button->colors.selectedColor = button->colors.normalColor;
  // Capturing `this` relies on OnDestroy, which destroys the panel and this button along with the
  // component.
  button->onClick.AddListener([this] { ToggleCollapse(); });
  GameObject* mark = UI::CreateObject("ButtonText", collapse);
  UI::SetStretched(mark);
  collapseLabel_ = PanelText(mark, kExpandedMark, 20, Color::white(), TextAnchor::MiddleCenter,
                             FontStyle::Bold);
  collapseButton = button;

  GameObject* list = UI::CreateObject("MissionList", panel);
  // 5 at the bottom, not 25: four cards of 70 with their spacing and padding
  // (4 x 70 + 3 x 8 + 16 = 320) overflow a list of 300, and the last card
  // lost its bottom edge; the list now ends 5 above the panel's edge.
  UI::SetStretched(list, 15, 15, 5, 75);
  auto* layout = list->AddComponent<VerticalLayoutGroup>();
  layout->spacing = 8;
  layout->padding = {12, 12, 8, 8};
  layout->childAlignment = TextAnchor::UpperCenter;
  layout->childControlWidth = true;
  // Cards keep the height they set themselves, while the group sets their width. With forced
  // expansion off below, a few cards stay packed at the top instead of spreading over the list.
  layout->childControlHeight = false;
  layout->childForceExpandWidth = true;
  layout->childForceExpandHeight = false;

  // Both references must be stored before the two calls below, which reach the panel and the list
  // through them. ApplyPanelState also makes the new panel follow isPanelExpanded if that was
  // changed before the build.
  missionPanel = panel;
  missionListContainer = list;
  ApplyPanelState();
  RefreshMissionDisplay();
}

void MissionPanel::CreateMissionItem(const MissionSystem::Mission& m) {
  GameObject* item = UI::CreateObject("MissionItem", missionListContainer.Get());
  RectTransform::Of(item)->sizeDelta = {0, kItemHeight};
  UI::AddImage(item, {0.94f, 0.94f, 0.94f, 0.92f});
  UI::AddShadow(item, {0, 0, 0, 0.08f}, {1, -1});
  UI::AddOutline(item, {0.25f, 0.65f, 0.95f, 0.25f}, {0.8f, 0.8f});

  GameObject* name = UI::CreateObject("Name", item);
  UI::SetStretched(name, 10, 10, 0, 5, {0, 0.5f}, {1, 1});
  PanelText(name, fmt::format("{0} {1}", MissionSystem::TypeTag(m.type), m.name), 16,
            {0.15f, 0.15f, 0.15f, 1}, TextAnchor::MiddleLeft, FontStyle::Bold);

  GameObject* bar = UI::CreateObject("ProgressBar", item);
  UI::SetStretched(bar, 10, 10, 5, 0, {0, 0}, {1, 0.4f});
  UI::AddImage(bar, {0.88f, 0.88f, 0.88f, 1});
  UI::AddShadow(bar, {0, 0, 0, 0.06f}, {0.8f, -0.8f});
  UI::AddOutline(bar, {0.75f, 0.75f, 0.75f, 0.3f}, {0.5f, 0.5f});

  GameObject* fill = UI::CreateObject("Fill", bar);
  Item shown;
  // Starts with no width: both anchors sit at the bar's left edge. ShowProgress moves the right
  // anchor to the ratio, so 3 of 4 covers 0.75 of the bar whatever its width.
  shown.fill = UI::SetStretched(fill, 0, 0, 0, 0, {0, 0}, {0, 1});
  shown.fillImage = UI::AddImage(fill, ProgressColor(0));
  UI::AddOutline(fill, {0.4f, 0.9f, 0.4f, 0.4f}, {0.8f, 0.8f});

  GameObject* text = UI::CreateObject("ProgressText", bar);
  // 100 wide, centred on the bar, its full height.
  UI::SetStretched(text, -50, -50, 0, 0, {0.5f, 0}, {0.5f, 1});
  shown.progress =
      PanelText(text, "", 14, {0.3f, 0.3f, 0.3f, 1}, TextAnchor::MiddleCenter, FontStyle::Bold);
  UI::AddShadow(text, {1, 1, 1, 0.5f}, {1, 1});

  ShowProgress(shown, m);
  // Appended in the order of creation, which is what UpdateMissionTexts uses to match cards with
  // missions.
  items_.push_back(shown);
  Log::Info("创建任务项: {0} (进度: {1}/{2})", m.name, m.currentValue, m.targetValue);
}

// The ratio is held between 0 and 1, and a target of 0 or less counts as done, which also avoids
// dividing by zero. The text keeps the raw numbers: 5 of 4 fills the bar exactly and reads "5/4".
// Parts that no longer exist are skipped.
void MissionPanel::ShowProgress(const Item& item, const MissionSystem::Mission& m) {
  const float ratio =
      m.targetValue > 0
          ? std::clamp(static_cast<float>(m.currentValue) / static_cast<float>(m.targetValue), 0.0f,
                       1.0f)
          : 1.0f;
  if (RectTransform* fill = item.fill.Get()) fill->anchorMax = {ratio, 1};
  if (Image* image = item.fillImage.Get()) {
    const Color c = ProgressColor(ratio);
    if (!(image->color == c)) image->color = c;
  }
  // Formatted into a fixed buffer: a refresh that changes nothing allocates nothing.
  char buffer[32];
  // One byte is held back for the terminator written below, as format_to_n adds none. Longer text
  // would be cut at 31 characters, and `out` points just past the last one written.
  const auto end = fmt::format_to_n(buffer, sizeof buffer - 1, "{0}/{1}", m.currentValue,
                                    m.targetValue);
  *end.out = '\0';
  if (Text* t = item.progress.Get(); t && t->text != buffer) t->text = buffer;
}

// ---------------------------------------------------------------- list

void MissionPanel::RefreshMissionDisplay() {
  GameObject* list = missionListContainer.Get();
  MissionSystem* missions = System();
  if (!list || !missions) return;
  // Old cards live until the end of the frame. Hiding them now keeps them from taking up room
  // beside the new ones.
  for (Transform* child : list->transform().children()) {
    child->gameObject()->SetActive(false);
    Destroy(child->gameObject());
  }
  items_.clear();
  for (const MissionSystem::Mission& m : missions->activeMissions) {
    // The limit counts cards made, not missions visited, so completed missions ahead in the list
    // do not use up places.
    if (items_.size() >= kMaxShown) break;
    if (!m.isCompleted) CreateMissionItem(m);
  }
  Log::Info("任务显示刷新完成，显示了 {0} 个任务，总任务数: {1}", items_.size(),
            missions->activeMissions.size());
}

// Card k belongs to the k-th unfinished mission. This holds because Update rebuilds the cards on a
// new completion before it gets here; a mission marked completed without joining completedMissions
// would shift the numbers onto the wrong cards. Missions beyond the last card are ignored until
// the next rebuild.
void MissionPanel::UpdateMissionTexts() {
  const MissionSystem* missions = System();
  if (!missions) return;
  size_t k = 0;
  for (const MissionSystem::Mission& m : missions->activeMissions) {
    if (m.isCompleted) continue;
    if (k >= items_.size()) break;
    ShowProgress(items_[k++], m);
  }
}

// ---------------------------------------------------------------- state

void MissionPanel::ToggleCollapse() {
  isPanelExpanded = !isPanelExpanded;
  ApplyPanelState();
  Log::Info("面板状态已更新: {0}", isPanelExpanded ? "展开" : "收起");
}

// Brings size, list and mark in line with isPanelExpanded. Each part is checked on its own, so a
// call before the panel exists does nothing.
void MissionPanel::ApplyPanelState() {
  if (GameObject* panel = missionPanel.Get())
    RectTransform::Of(panel)->sizeDelta = isPanelExpanded ? kExpandedSize : kCollapsedSize;
  if (GameObject* list = missionListContainer.Get()) list->SetActive(isPanelExpanded);
  SetIfChanged(collapseLabel_.Get(), isPanelExpanded ? kExpandedMark : kCollapsedMark);
}

void MissionPanel::ShowPanel() {
  GameObject* panel = missionPanel.Get();
  if (!panel) {
    Log::Warning("任务面板不存在，无法显示");
    return;
  }
  panel->SetActive(true);
}

void MissionPanel::HidePanel() {
  // While the panel is hidden its card texts are not refreshed, but completions and announcements
  // still come through, since Update runs on this component.
  if (GameObject* panel = missionPanel.Get()) panel->SetActive(false);
}

// ---------------------------------------------------------------- frame

void MissionPanel::Update() {
  MissionSystem* missions = System();
  if (!missions) return;
  if (missions->completedMissions.size() > completionsListed_) {
    completionsListed_ = missions->completedMissions.size();
    // Entries already there keep their time and the new ones get the present: growing from 2 to 4
    // stamps entries 2 and 3. Positions serve as identity here, so completedMissions must only be
    // appended to.
    completedAt_.resize(completionsListed_, Time::timeAsDouble());
    RefreshMissionDisplay();
  }

  // The guide's card sits where the pop-ups do: they wait until it is gone,
  // and one already up when the card comes goes back to wait with them.
  const TutorialManager* guide = TutorialManager::Instance();
  if (guide && guide->running()) {
    for (auto& [popup, index] : popupsUp_) {
      if (GameObject* g = popup.Get(); g && !g->destroyPending()) {
        Destroy(g);
        // Goes back to the earliest pop-up taken down: with 3 and 4 up and the counter at 5, it
        // returns to 3 and both are shown again later. A pop-up whose time had run out is gone or
        // pending and is not repeated.
        completionsShown_ = std::min(completionsShown_, index);
      }
    }
    popupsUp_.clear();
  } else if (InfoPanelInTheWay()) {
    // A creature's info panel where the pop-up would stand: the pop-up waits
    // for it to close, or gives up once its own three seconds are over.
    const double now = Time::timeAsDouble();
    // The times never decrease along the list, so the loop can stop at the first completion still
    // within its time. One noticed at 10.0 still appears, for its full time, if the info panel
    // closes at 12.0, and is given up if the panel is open at 13.0.
    while (completionsShown_ < completedAt_.size() &&
           now - completedAt_[completionsShown_] >= kPopupSeconds)
      ++completionsShown_;
  } else {
    while (completionsShown_ < missions->completedMissions.size()) {
      // Advanced before the pop-up is made, so a completion counts as shown even when there is no
      // canvas to show it on, and the loop always ends.
      const size_t index = completionsShown_++;
      if (GameObject* popup = ShowCompletionPopup(missions->completedMissions[index]))
        popupsUp_.emplace_back(popup, index);
    }
  }
  // Several announcements between two frames give one toast with the last text. The counter is
  // taken over even without a message display, so an old announcement does not turn up later.
  if (missions->announcements() != announcementsShown_) {
    announcementsShown_ = missions->announcements();
    if (MessageDisplay* toasts = MessageDisplay::Instance())
      toasts->ShowMessage(missions->lastAnnouncement(), kAnnouncementColor, 3);
  }
  const double now = Time::timeAsDouble();
  if (now - lastRefreshTime > MissionSystem::REFRESH_INTERVAL) {
    // The timer moves on even while the panel is hidden, so after it is shown again the texts
    // catch up within about one interval. A collapsed panel is still active, and its hidden cards
    // stay current.
    lastRefreshTime = now;
    if (GameObject* panel = missionPanel.Get(); panel && panel->activeInHierarchy())
      UpdateMissionTexts();
  }
}

namespace {
constexpr Vector2 kPopupAnchor{0.5f, 0.7f};
constexpr Vector2 kPopupSize{500, 120};
}  // namespace

// Works out where the pop-up would stand before it exists, from the same constants
// ShowCompletionPopup uses. On a canvas of 1920 x 1080 that is x 710 to 1210 and y 696 to 816. The
// comparisons are strict, so rectangles that merely touch do not block it. With no info panel
// open, or no canvas, nothing is in the way.
bool MissionPanel::InfoPanelInTheWay() const {
  const InteractionManager* im = InteractionManager::Instance();
  GameObject* panel = im ? im->infoPanel.Get() : nullptr;
  GameObject* canvas = HudCanvas::Find();
  if (!panel || !panel->activeInHierarchy() || !canvas) return false;
  const Vector2 c = RectTransform::Of(canvas)->size();
  const Rect popup{c.x * kPopupAnchor.x - kPopupSize.x / 2, c.y * kPopupAnchor.y - kPopupSize.y / 2,
                   kPopupSize.x, kPopupSize.y};
  const Rect info = RectTransform::Of(panel)->canvasRect();
  return popup.xMin() < info.xMax() && info.xMin() < popup.xMax() && popup.yMin() < info.yMax() &&
         info.yMin() < popup.yMax();
}

GameObject* MissionPanel::ShowCompletionPopup(const MissionSystem::Mission& m) {
  GameObject* canvas = HudCanvas::Find();
  if (!canvas) return nullptr;
  GameObject* popup = UI::CreateObject("MissionComplete", canvas);
  UI::SetAnchored(popup, kPopupAnchor, {0, 0}, kPopupSize);
  // It only tells: for its three seconds, presses go through it to the
  // panel or button it lies over (the world shop's first button, on a
  // screen wider than 16:9).
  UI::AddImage(popup, {0.2f, 0.7f, 0.2f, 0.95f})->raycastTarget = false;
  UI::AddShadow(popup, {0, 0, 0, 0.3f}, {4, -4});
  UI::AddOutline(popup, {0.4f, 0.9f, 0.4f, 0.6f}, {2, 2});
  GameObject* label = UI::CreateObject("Text", popup);
  UI::SetStretched(label, 10, 10, 10, 10);
  Text* t = UI::CreateSafeTextComponent(
      label,
      fmt::format("<b>任务完成！</b>\n{0}\n<color=yellow>+{1} DNA</color>", m.name, m.reward), 22,
      Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
  if (t) {
    // The message carries its own bold and colour tags, which would otherwise appear as plain
    // characters.
    t->supportRichText = true;
    // The label covers most of the pop-up and would catch presses by itself, even with the
    // background letting them through.
    t->raycastTarget = false;
  }
  UI::AddShadow(label, {0, 0, 0, 0.5f}, {1, -1});
  // Passed as a Ref because Update may destroy the pop-up earlier, when the guide's card comes up.
  StartCoroutine(RemoveLater(Ref<GameObject>(popup), kPopupSeconds));
  return popup;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. After
// the wait it destroys the pop-up if it still exists, then drops the entries that are gone or
// about to go; the pop-up just destroyed is caught by destroyPending, so the erase has to come
// second.
Routine MissionPanel::RemoveLater(Ref<GameObject> go, float seconds) {
  co_await WaitSeconds(seconds);
  if (GameObject* g = go.Get()) Destroy(g);
  std::erase_if(popupsUp_, [](const auto& up) {
    const GameObject* g = up.first.Get();
    return !g || g->destroyPending();
  });
}

}  // namespace vd
