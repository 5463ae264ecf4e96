/*
 * Edits one line of UTF-8 text held as bytes, with a caret and an anchor that mark the selection
 * between them. New text passes through Clean and then FitToLimit before it reaches text_. While
 * the field is focused, OnUpdateSelected applies the frame's keys, and edits end in Changed, which
 * updates the display before listeners hear of them. SyncDisplay copies the text and scroll
 * position into the text component, and PopulateOverlay draws the caret or selection from the same
 * scroll position.
 */
#include "platform/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/utf8.h"

namespace vd {

std::string InputField::Clean(std::string_view s) const {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = utf8::Next(s, i);
    // Newlines and tabs fall in this range too, which keeps the text on one line.
    if (cp < 0x20 || cp == 0x7F) continue;
    utf8::Append(out, cp);
  }
  return out;
}

// `used` is the number of code points already in the field. With a limit of 5 and 3 used, a letter
// followed by a two-code-point emoji yields just the letter: one place is left and the emoji needs
// two.
std::string InputField::FitToLimit(std::string_view clean, size_t used) const {
  if (characterLimit <= 0) return std::string(clean);
  const size_t limit = static_cast<size_t>(characterLimit);
  if (used >= limit) return {};
  size_t avail = limit - used, end = 0;
  while (end < clean.size()) {
    size_t next = utf8::ClusterEnd(clean, end);
    size_t n = utf8::CountCodePoints(clean.substr(end, next - end));
    if (n > avail) break;
    avail -= n;
    end = next;
  }
  return std::string(clean.substr(0, end));
}

void InputField::SetTextWithoutNotify(std::string_view s) {
  // original_ is not touched, so Escape still returns to the text from when the field was focused.
  text_ = FitToLimit(Clean(s), 0);
  caret_ = anchor_ = text_.size();
  SyncDisplay();
}

void InputField::SetText(std::string_view s) {
  std::string before = text_;
  SetTextWithoutNotify(s);
  // Compared after cleaning and cutting, so a new string that ends up as the same text is not
  // reported.
  if (text_ != before) onValueChanged.Invoke(text_);
}

int InputField::caretPosition() const {
  return static_cast<int>(utf8::CountCodePoints(std::string_view(text_).substr(0, caret_)));
}
int InputField::selectionAnchorPosition() const {
  return static_cast<int>(utf8::CountCodePoints(std::string_view(text_).substr(0, anchor_)));
}

void InputField::SetCaretPosition(int cp) {
  size_t b = utf8::OffsetOfCodePoint(text_, static_cast<size_t>(std::max(0, cp)));
  // Never inside a cluster.
  size_t c = 0;
  // Rounds down to a cluster start: an index pointing into the middle of a three-code-point emoji
  // lands in front of it.
  while (c < b && c < text_.size()) {
    size_t e = utf8::ClusterEnd(text_, c);
    if (e > b) break;
    c = e;
  }
  caret_ = anchor_ = c;
  blinkStart_ = Time::unscaledTimeAsDouble();
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

std::string InputField::selectedText() const {
  size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  return text_.substr(a, b - a);
}

// Erases nothing when caret and anchor are equal. Callers report the change themselves.
void InputField::DeleteSelection() {
  size_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  text_.erase(a, b - a);
  caret_ = anchor_ = a;
}

void InputField::Changed() {
  blinkStart_ = Time::unscaledTimeAsDouble();
  SyncDisplay();
  onValueChanged.Invoke(text_);
}

void InputField::Insert(std::string_view utf8s) {
  std::string clean = Clean(utf8s);
  // Input that cleans to nothing still goes on when there is a selection, and then just deletes
  // it.
  if (clean.empty() && !HasSelection()) return;
  const std::string before = text_;
  // Goes before the limit check so the removed text frees its room: with a limit of 5 and two of
  // five letters selected, two new ones fit.
  DeleteSelection();
  std::string piece = FitToLimit(clean, utf8::CountCodePoints(text_));
  text_.insert(caret_, piece);
  caret_ += piece.size();
  anchor_ = caret_;
  if (text_ != before) Changed();
}

void InputField::ActivateInputField() {
  if (focused_) return;
  focused_ = true;
  original_ = text_;
  SelectAll();
  blinkStart_ = Time::unscaledTimeAsDouble();
  Input::StartTextInput();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before onEndEdit, so a listener that calls back into this method returns at the guard
  // and the event fires once per edit.
  focused_ = false;
  anchor_ = caret_;
  Input::StopTextInput();
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  if (IsInteractable()) ActivateInputField();
}

void InputField::OnDeselect() {
  Selectable::OnDeselect();
  DeactivateInputField();
}

// Disabling ends text input without calling onEndEdit, unlike DeactivateInputField.
void InputField::OnDisable() {
  if (focused_) {
    focused_ = false;
    Input::StopTextInput();
  }
  Selectable::OnDisable();
}

void InputField::OnPointerDown(PointerEventData& e) {
  const bool wasFocused = focused_;
  Selectable::OnPointerDown(e);
  // Only a press on a field that already had focus places the caret; the press that focuses it
  // keeps the whole text selected.
  if (!wasFocused || !focused_ || !textComponent) return;
  auto* rt = textComponent->GetComponent<RectTransform>();
  if (!rt) return;
  const Vector2 local = rt->ScreenToLocal(e.position);
  // Distance from the start of the text, not from the visible edge: with the left edge at -80, a
  // press at -30 and a scroll of 40, it is 90.
  const float fromLeft = local.x - rt->rect().x + scroll_;
  caret_ = anchor_ = ByteAtX(fromLeft);
  blinkStart_ = Time::unscaledTimeAsDouble();
}

// Tries every cluster boundary and keeps the nearest; on a tie the earlier one stays. Needs a
// non-null textComponent.
size_t InputField::ByteAtX(float x) const {
  size_t best = 0;
  float bestD = std::fabs(textComponent->CaretX(0) - x);
  for (size_t i = 0; i < text_.size();) {
    i = utf8::ClusterEnd(text_, i);
    float d = std::fabs(textComponent->CaretX(i) - x);
    if (d < bestD) best = i, bestD = d;
  }
  return best;
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  const bool shift = Input::GetEditKey(KeyCode::LeftShift) || Input::GetEditKey(KeyCode::RightShift);
  const bool ctrl = Input::GetEditKey(KeyCode::LeftControl) || Input::GetEditKey(KeyCode::RightControl);
  auto move = [&](size_t to) {
    caret_ = to;
    // Without Shift the anchor follows the caret, which drops the selection; with Shift it stays
    // put and the selection grows or shrinks.
    if (!shift) anchor_ = caret_;
    blinkStart_ = Time::unscaledTimeAsDouble();
  };
  if (Input::GetEditKeyDown(KeyCode::Escape)) {
    const bool changed = text_ != original_;
    // Restored before the field is deselected, because deselecting ends the edit and onEndEdit
    // passes on text_.
    text_ = original_;
    caret_ = anchor_ = text_.size();
    if (changed) Changed();
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
    // Does nothing if deselecting already ended the edit; it covers a field focused without being
    // the selected object.
    DeactivateInputField();
    return;
  }
  if (Input::GetEditKeyDown(KeyCode::Return)) {
    onSubmit.Invoke(text_);
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
    DeactivateInputField();
    return;
  }
  if (ctrl && Input::GetEditKeyDown(KeyCode::A)) SelectAll();
  if (Input::GetEditKeyDown(KeyCode::Backspace)) {
    if (HasSelection()) {
      DeleteSelection();
      Changed();
    } else if (caret_ > 0) {
      size_t from = utf8::PrevClusterStart(text_, caret_);
      text_.erase(from, caret_ - from);
      caret_ = anchor_ = from;
      Changed();
    }
  }
  if (Input::GetEditKeyDown(KeyCode::Delete)) {
    if (HasSelection()) {
      DeleteSelection();
      Changed();
    } else if (caret_ < text_.size()) {
      text_.erase(caret_, utf8::ClusterEnd(text_, caret_) - caret_);
      Changed();
    }
  }
  if (Input::GetEditKeyDown(KeyCode::LeftArrow)) {
    // With a selection and no Shift, the arrow only collapses it to its near edge.
    if (!shift && HasSelection()) move(std::min(caret_, anchor_));
    else if (caret_ > 0) move(utf8::PrevClusterStart(text_, caret_));
  }
  if (Input::GetEditKeyDown(KeyCode::RightArrow)) {
    if (!shift && HasSelection()) move(std::max(caret_, anchor_));
    else if (caret_ < text_.size()) move(utf8::ClusterEnd(text_, caret_));
  }
  if (Input::GetEditKeyDown(KeyCode::Home)) move(0);
  if (Input::GetEditKeyDown(KeyCode::End)) move(text_.size());
  // Characters typed with Control held are ignored, so a shortcut such as Ctrl+A does not also
  // insert its letter.
  if (!Input::inputString().empty() && !ctrl) Insert(Input::inputString());
}

void InputField::SyncDisplay() {
  if (textComponent) {
    if (textComponent->text != text_) textComponent->text = text_;
    textComponent->supportRichText = false;
    textComponent->horizontalOverflow = HorizontalWrapMode::Overflow;
    textComponent->clipToRect = true;
    if (auto* rt = textComponent->GetComponent<RectTransform>()) {
      // Keep the caret in view.
      const float width = rt->size().x;
      const float x = textComponent->CaretX(caret_);
      // With a width of 100 and the caret at 130, the scroll becomes 30.
      if (x - scroll_ > width) scroll_ = x - width;
      if (x - scroll_ < 0) scroll_ = x;
      const float end = textComponent->CaretX(text_.size());
      // Pulls the text back after a deletion so no gap opens at the right: an end at 80 in a width
      // of 100 resets the scroll to 0.
      if (end - scroll_ < width) scroll_ = std::max(0.0f, end - width);
      textComponent->scrollOffset = scroll_;
    }
  }
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::LateUpdate() {
  Selectable::LateUpdate();
  // Repeated each frame to pick up changes made elsewhere, such as a resized rectangle or a newly
  // assigned text component.
  SyncDisplay();
}

void InputField::PopulateOverlay(const UINode& node, std::vector<UIQuad>& out) {
  if (!focused_ || !textComponent) return;
  auto* rt = textComponent->GetComponent<RectTransform>();
  if (!rt) return;
  const Rect tr = rt->screenRect();
  const float s = node.toScreen.sx;
  const float h = std::min(tr.height, textComponent->fontSize * 1.25f * node.toScreen.sy);
  const float y = tr.y + (tr.height - h) / 2;
  // CaretX and scroll_ are in canvas units; s turns them into screen pixels.
  auto xAt = [&](size_t byte) { return tr.x + (textComponent->CaretX(byte) - scroll_) * s; };
  if (HasSelection()) {
    // Clipped to the visible text area; a selection scrolled wholly out of view draws nothing.
    float a = std::max(tr.x, xAt(std::min(caret_, anchor_)));
    float b = std::min(tr.xMax(), xAt(std::max(caret_, anchor_)));
    if (b > a) out.push_back({{a, y, b - a, h}, nullptr, {0, 0, 1, 1}, selectionColor, false});
    return;
  }
  const double t = (Time::unscaledTimeAsDouble() - blinkStart_) * caretBlinkRate;
  // The caret shows for the first half of each cycle, about 0.59 s of 1.18 s at a rate of 0.85. A
  // rate of zero or less keeps it lit.
  if (caretBlinkRate > 0 && t - std::floor(t) >= 0.5) return;
  const float cx = std::clamp(xAt(caret_), tr.x, tr.xMax());
  out.push_back({{std::round(cx), y, std::max(1.0f, std::round(caretWidth * s)), h},
                 nullptr,
                 {0, 0, 1, 1},
                 caretColor,
                 false});
}

}  // namespace vd
