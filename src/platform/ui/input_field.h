// InputField: one line of editable text.
//
// Selecting the field (a press on it) focuses it: typed text and IME text
// from Input::inputString() go in at the caret, replacing the selection;
// Backspace and Delete remove the selection or one character (an emoji
// sequence counts as one); Left/Right/Home/End move the caret, with Shift
// they extend the selection; Ctrl+A selects everything. Return submits
// (onSubmit, then onEndEdit) and ends editing; Escape restores the text the
// field had when it was focused and ends editing; losing the selection ends
// editing (onEndEdit). characterLimit (0: none) counts code points; text
// that does not fit, typed, pasted or set, is cut before the first
// character that would pass the limit, never inside a UTF-8 sequence or an
// emoji. Invalid UTF-8 becomes U+FFFD; control characters are dropped.
//
// The text shows in textComponent (plain, never rich text), scrolled so the
// caret stays in view; the placeholder shows while the text is empty.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace vd {

class Text;

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IPointerClickHandler,
                   public IUIOverlay {
 public:
  Text* textComponent = nullptr;
  Graphic* placeholder = nullptr;
  int characterLimit = 0;
  Color caretColor{0.196f, 0.196f, 0.196f, 1};
  float caretWidth = 2;          // canvas units
  float caretBlinkRate = 0.85f;  // blinks per second
  Color selectionColor{0.659f, 0.808f, 1.0f, 0.6f};
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onSubmit;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string_view s);
  void SetTextWithoutNotify(std::string_view s);
  bool isFocused() const { return focused_; }
  // Code-point indices of the caret and the other end of the selection.
  int caretPosition() const;
  int selectionAnchorPosition() const;
  void SetCaretPosition(int codePoint);
  void SelectAll();
  std::string selectedText() const;

  // Inserts text at the caret as if typed or pasted.
  void Insert(std::string_view utf8);
  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect() override;
  void OnDeselect() override;
  void OnUpdateSelected() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData&) override {}
  void LateUpdate() override;
  void OnDisable() override;
  void PopulateOverlay(const UINode& node, std::vector<UIQuad>& out) override;

 private:
  std::string Clean(std::string_view s) const;
  std::string FitToLimit(std::string_view clean, size_t usedCodePoints) const;
  void DeleteSelection();
  bool HasSelection() const { return caret_ != anchor_; }
  void Changed();
  void SyncDisplay();
  size_t ByteAtX(float localX) const;

  std::string text_;
  std::string original_;
  size_t caret_ = 0, anchor_ = 0;  // bytes, on cluster boundaries
  bool focused_ = false;
  float scroll_ = 0;
  double blinkStart_ = 0;
};

}  // namespace vd
