/*
 * Paints the tool bar's 30 x 18 pictures and the 32 x 32 window icon at run time with
 * antialiasing, on a transparent background. Each picture is a chip drawn by DrawChip, with a
 * resource-specific mark painted over it. Arrow adds a line with a filled triangular head. Unknown
 * resource numbers fall back to a plain dark chip.
 */
#include "programmer/ui/qt/shell/tool_bitmaps.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QPainterPath>

namespace zolvek {

namespace {

constexpr int kWidth = 30;
constexpr int kHeight = 18;

// A chip seen from above: a body with pins along both long sides.
void DrawChip(QPainter& p, const QColor& body) {
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(200, 200, 200));
  // x takes the values 7, 11, 15 and 19, giving four pins along the top (y 1 to 4) and four along
  // the bottom (y 14 to 17).
  for (int x = 7; x <= 21; x += 4) {
    p.drawRect(x, 1, 2, 3);
    p.drawRect(x, 14, 2, 3);
  }
  p.setBrush(body);
  p.setPen(QColor(30, 30, 30));
  // Drawn after the pins so the body covers their inner ends.
  p.drawRoundedRect(QRectF(4.5, 3.5, 21, 11), 2, 2);
  p.setBrush(QColor(230, 230, 230));
  p.drawEllipse(QPointF(8, 9), 1.2, 1.2);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 2));
  p.drawLine(from, to);
  const QPointF d = to - from;
  // Clamping the length to at least 1 keeps the division finite when from and to coincide.
  const double len = std::max(1.0, std::hypot(d.x(), d.y()));
  const QPointF u = d / len;
  const QPointF n(-u.y(), u.x());
  QPainterPath head;
  // The tip lies 2 pixels past `to` and the base 4 pixels behind it, 3 pixels to either side along
  // the normal n.
  head.moveTo(to + u * 2);
  head.lineTo(to - u * 4 + n * 3);
  head.lineTo(to - u * 4 - n * 3);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(head);
}

}  // namespace

QPixmap ToolBitmap(int resource) {
  QPixmap pixmap(kWidth, kHeight);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor dark(40, 40, 40);
  const QColor blue(0, 0, 160);
  const QColor red(170, 0, 0);
  const QColor green(0, 120, 0);
  switch (resource) {
    case 118:  // Read: out of the chip
      DrawChip(p, dark);
      // The arrow starts at the chip's centre and leaves on the right, while Program's arrow
      // enters from the left edge.
      Arrow(p, {15, 9}, {28, 9}, blue);
      break;
    case 133: {  // Auto: a cycle
      DrawChip(p, dark);
      p.setPen(QPen(QColor(220, 160, 0), 2));
      p.setBrush(Qt::NoBrush);
      // Qt arc angles are in sixteenths of a degree: a start of 30 degrees and a span of 300
      // degrees leave a 60-degree gap.
      p.drawArc(QRectF(9, 3, 12, 12), 30 * 16, 300 * 16);
      break;
    }
    case 129:  // Blank: an empty chip
      DrawChip(p, QColor(245, 245, 245));
      break;
    case 121:  // Program: into the chip
      DrawChip(p, dark);
      Arrow(p, {1, 9}, {14, 9}, red);
      break;
    case 131:  // Verify: a tick
      DrawChip(p, dark);
      p.setPen(QPen(green, 2.5));
      p.drawLine(QPointF(10, 9), QPointF(14, 13));
      p.drawLine(QPointF(14, 13), QPointF(22, 4));
      break;
    case 143:  // Compare: two bars
      DrawChip(p, dark);
      p.setPen(QPen(QColor(255, 255, 255), 2));
      p.drawLine(QPointF(11, 7.5), QPointF(20, 7.5));
      p.drawLine(QPointF(11, 11.5), QPointF(20, 11.5));
      break;
    case 120:  // Erase: a cross
      DrawChip(p, dark);
      p.setPen(QPen(red, 2.5));
      p.drawLine(QPointF(11, 5), QPointF(20, 13));
      p.drawLine(QPointF(20, 5), QPointF(11, 13));
      break;
    case 132: {  // Lock: a padlock
      DrawChip(p, dark);
      p.setPen(QPen(QColor(240, 200, 40), 1.8));
      p.setBrush(Qt::NoBrush);
      // The span of 0 to 180 degrees draws the upper half of the ellipse as the shackle, and the
      // rectangle below covers its lower ends.
      p.drawArc(QRectF(12.5, 4, 6, 7), 0, 180 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(240, 200, 40));
      p.drawRect(QRectF(11.5, 8, 8, 6));
      break;
    }
    case 138:  // Encryption: a key-shaped mark
      DrawChip(p, dark);
      p.setPen(QPen(QColor(240, 200, 40), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(12.5, 9), 2.5, 2.5);
      p.drawLine(QPointF(15, 9), QPointF(22, 9));
      p.drawLine(QPointF(20, 9), QPointF(20, 12));
      break;
    case 139:  // Configuration: switches
      DrawChip(p, dark);
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(10 + i * 4.5, 6, 3, 6));
        p.setBrush(red);
        // Odd i sets the red knob in the lower half (y 9), and even i sets it in the upper half (y
        // 6).
        p.drawRect(QRectF(10 + i * 4.5, i % 2 ? 9 : 6, 3, 3));
      }
      break;
    case 229:  // EEPROM data: a table
      DrawChip(p, QColor(0, 70, 140));
      p.setPen(QPen(QColor(255, 255, 255), 1));
      p.drawLine(QPointF(10, 7), QPointF(22, 7));
      p.drawLine(QPointF(10, 10), QPointF(22, 10));
      p.drawLine(QPointF(16, 5), QPointF(16, 13));
      break;
    // Any other resource number draws the plain dark chip.
    default: DrawChip(p, dark); break;
  }
  return pixmap;
}

QPixmap ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 0, 128));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(8, 11, 16, 10));
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(QRectF(11, 13, 10, 6));
  return pixmap;
}

}  // namespace zolvek
