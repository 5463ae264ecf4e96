#include "ui/save_failure_notice.h"

#include "platform/game_object.h"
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
constexpr Vector2 kLinePosition{0, -60};
constexpr Vector2 kLineSize{900, 70};
constexpr Color kLineBackground{0.55f, 0.1f, 0.1f, 0.92f};

}  // namespace

SaveFailureNotice* SaveFailureNotice::CreateOn(GameObject& mainCanvas) {
  GameObject* go = UI::CreateObject(kLineName, &mainCanvas);
  UI::SetAnchored(go, kLineAnchor, kLinePosition, kLineSize);
  // Shown over the panels' masks, it must not swallow the taps meant for them.
  UI::AddImage(go, kLineBackground)->raycastTarget = false;
  Text* text = UI::CreateLabel(go, "Text", kLineText, 20, Color::white(), TextAnchor::MiddleCenter,
                               FontStyle::Bold, 20, 4);
  text->raycastTarget = false;
  go->SetActive(false);
  auto* notice = mainCanvas.AddComponent<SaveFailureNotice>();
  notice->line = go;
  return notice;
}

void SaveFailureNotice::LateUpdate() {
  const bool failing = Storage::failingFiles() > 0;

  if (GameObject* l = line.Get()) {
    Transform* start = transform().Find("StartPanel");
    const bool mainScreensShown = start && start->gameObject()->activeInHierarchy();
    const bool show = failing && mainScreensShown;
    if (l->activeSelf() != show) l->SetActive(show);
  }

  MessageDisplay* toasts = MessageDisplay::Instance();
  if (!toasts || !toasts->messageContainer.Get()) return;  // no world, or its column not built yet
  const double now = Time::unscaledTimeAsDouble();
  if (failing) {
    if (toldIn_.Get() != toasts || now - toldAt_ >= kReminderSeconds) {
      toasts->ShowMessage(kFailedToast, MessageDisplay::kError, kFailedToastSeconds);
      toldIn_ = toasts;
      toldAt_ = now;
    }
  } else if (toldIn_.Get() == toasts) {
    MessageDisplay::ShowSuccess(kRecoveredToast);
    toldIn_ = nullptr;
  }
}

}  // namespace vd
