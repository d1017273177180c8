/*
 * Draws a TextField's cells character by character, each in its own colour. It repaints whenever
 * the field's changed callback fires; the view installs that callback and removes it.
 */
#include "programmer/ui/qt/operations/text_field_view.h"

#include <QFontDatabase>
#include <QPainter>

namespace zolvek {

namespace {

QColor ColourOf(TextColour c) {
  const uint32_t rgb = RgbOf(c);
  // Splits a 0xRRGGBB value: 0x00FF80 gives red 0, green 255 and blue 128.
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

TextFieldView::TextFieldView(TextField& field, int lines, int columns, QWidget* parent)
    : QFrame(parent), field_(field) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFrameStyle(QFrame::NoFrame);
  const QFontMetrics metrics(font());
  setFixedSize(metrics.horizontalAdvance(QString(columns, QLatin1Char('0'))) + 2, lines * LineHeight());
  // repaint draws at once, even while the UI thread is busy. A hidden view only schedules an
  // update.
  field_.changed = [this] {
    if (isVisible())
      repaint();
    else
      update();
  };
}

// Clears the callback so the field never calls into a destroyed view.
TextFieldView::~TextFieldView() { field_.changed = nullptr; }

int TextFieldView::LineHeight() const { return QFontMetrics(font()).height() + 1; }

void TextFieldView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const int height = LineHeight();
  const auto& lines = field_.Cells();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    int x = 0;
    const int baseline = static_cast<int>(n) * height + metrics.ascent();
    for (const TextField::Cell& cell : lines[n]) {
      const QString ch(QLatin1Char(cell.c));
      painter.setPen(ColourOf(cell.colour));
      painter.drawText(x, baseline, ch);
      x += metrics.horizontalAdvance(ch);
    }
  }
}

}  // namespace zolvek
