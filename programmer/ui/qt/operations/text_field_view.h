// The view of a TextField: a static control painted in the system's fixed
// font on the button face, line n at y = n x (character height + 1), each
// character in the colour it was drawn in. It repaints at once when the
// field changes, so an operation's counter shows while the operation holds
// the UI thread.
#pragma once

#include <QFrame>

#include "programmer/ui/core/operations/text_field.h"

namespace zolvek {

class TextFieldView final : public QFrame {
public:
  // Sized for `lines` lines of `columns` characters.
  TextFieldView(TextField& field, int lines, int columns, QWidget* parent = nullptr);
  ~TextFieldView() override;

  // The line height in pixels: the font's character height + 1.
  int LineHeight() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TextField& field_;
};

}  // namespace zolvek
