/*
 * Shows save trouble to the player through two hidden text lines and the running world's toasts.
 * CreateOn builds the lines first and then the component that holds them. Each LateUpdate reads
 * the count of failing files, switches the failure line, lets TellRecoveries handle notices about
 * damaged files, and last decides on toasts. Both lines share one position, so the recovery line
 * is allowed only while nothing is failing. The display last told of a failure is remembered,
 * which is how a newly entered world and the end of a failure are recognised.
 */
#include "ui/save_failure_notice.h"

#include "platform/ui/modal_panel.h"
#include "platform/game_object.h"
#include "platform/transform.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui_common/message_display.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

// Across the top of the main screen, between the diamond display and the
// corner buttons and above the title; two lines of 20.
constexpr Vector2 kLineAnchor{0.5f, 1};
// Measured to the line's centre: with a height of 70 it covers the band from 25 to 95 below the
// canvas's top edge.
constexpr Vector2 kLinePosition{0, -60};
constexpr Vector2 kLineSize{900, 70};
constexpr Color kLineBackground{0.55f, 0.1f, 0.1f, 0.92f};

}  // namespace

namespace {

GameObject* CreateLine(GameObject& mainCanvas, const char* name, const char* text, Color background,
                       Vector2 position) {
  GameObject* go = UI::CreateObject(name, &mainCanvas);
  go->AddComponent<StaysOnTop>();
  UI::SetAnchored(go, kLineAnchor, position, kLineSize);
  // Shown over the panels' masks, it must not swallow the taps meant for them.
  UI::AddImage(go, background)->raycastTarget = false;
  Text* label = UI::CreateLabel(go, "Text", text, 20, Color::white(), TextAnchor::MiddleCenter,
                                FontStyle::Bold, 20, 4);
  label->raycastTarget = false;
  go->SetActive(false);
  return go;
}

// In the failure line's place, which goes first when both are due.
constexpr Color kRecoveryBackground{0.45f, 0.32f, 0.05f, 0.92f};

}  // namespace

SaveFailureNotice* SaveFailureNotice::CreateOn(GameObject& mainCanvas) {
  // The failure line last, above everything, the recovery line just below it.
  GameObject* recovery =
      CreateLine(mainCanvas, kRecoveryLineName, "", kRecoveryBackground, kLinePosition);
  GameObject* go = CreateLine(mainCanvas, kLineName, kLineText, kLineBackground, kLinePosition);
  auto* notice = mainCanvas.AddComponent<SaveFailureNotice>();
  notice->line = go;
  notice->recoveryLine = recovery;
  return notice;
}

// Notices wait in untold_ until there is somewhere to show them. Toasts come first, then the line;
// with neither available, as on the main screens during a failure, they stay queued for a later
// frame.
void SaveFailureNotice::TellRecoveries(bool mainScreensShown) {
  for (std::string& n : Storage::TakePlayerNotices()) untold_.push_back(std::move(n));
  const double now = Time::unscaledTimeAsDouble();
  MessageDisplay* toasts = MessageDisplay::Instance();
  GameObject* l = recoveryLine.Get();
  if (!untold_.empty()) {
    if (toasts && toasts->messageContainer.Get()) {
      for (const std::string& n : untold_)
        toasts->ShowMessage(n, MessageDisplay::kWarning, kRecoveryToastSeconds);
      untold_.clear();
    } else if (mainScreensShown && l) {
      std::string text;
      for (const std::string& n : untold_) text += (text.empty() ? "" : "\n") + n;
      if (Transform* t = l->transform().Find("Text"))
        if (auto* label = t->gameObject()->GetComponent<Text>()) label->text = text;
      l->SetActive(true);
      recoveryShownUntil_ = now + kRecoverySeconds;
      untold_.clear();
    }
  }
  // The line goes when its time is up, or at once when the main screens close or a failure needs
  // its place.
  if (l && l->activeSelf() && (now >= recoveryShownUntil_ || !mainScreensShown)) l->SetActive(false);
}

void SaveFailureNotice::LateUpdate() {
  const bool failing = Storage::failingFiles() > 0;

  if (GameObject* l = line.Get()) {
    Transform* start = transform().Find("StartPanel");
    const bool mainScreensShown = start && start->gameObject()->activeInHierarchy();
    const bool show = failing && mainScreensShown;
    if (l->activeSelf() != show) l->SetActive(show);
  }
  {
    Transform* start = transform().Find("StartPanel");
    TellRecoveries(start && start->gameObject()->activeInHierarchy() && !failing);
  }

  MessageDisplay* toasts = MessageDisplay::Instance();
  if (!toasts || !toasts->messageContainer.Get()) return;  // no world, or its column not built yet
  const double now = Time::unscaledTimeAsDouble();
  if (failing) {
    // A display not yet told hears at once; one told at 100 s hears again in the first frame at or
    // after 130 s.
    if (toldIn_.Get() != toasts || now - toldAt_ >= kReminderSeconds) {
      toasts->ShowMessage(kFailedToast, MessageDisplay::kError, kFailedToastSeconds);
      toldIn_ = toasts;
      toldAt_ = now;
    }
  } else if (toldIn_.Get() == toasts) {
    // Reached only if this very display was told of the failure, so a world entered after the
    // trouble ended gets no message. Clearing toldIn_ keeps the success toast from repeating each
    // frame.
    MessageDisplay::ShowSuccess(kRecoveredToast);
    toldIn_ = nullptr;
  }
}

}  // namespace vd
