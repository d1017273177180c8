// A static field of an operation dialog on which the dialog and the workers
// draw text lines in a fixed-pitch font: line n starts at the left edge, one
// character per cell, each text drawn over what the line held before. A
// shorter text leaves the tail of a longer one visible, which is why the
// dialogs pad their texts with blanks. Each cell keeps the colour it was
// drawn in; the field's current colour (the drawing context's) is dark blue
// until a failure switches it to dark red for the rest of the Run.
//
// The workers draw the counter through CounterField; the views paint the
// cells and repaint when `changed` is called.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programmer/ops/operation_engine.h"

namespace zolvek {

enum class TextColour : uint8_t { Normal, Failure };

// RGB(0, 0, 128) and RGB(128, 0, 0), as 0xRRGGBB.
inline constexpr uint32_t kNormalTextRgb = 0x000080;
inline constexpr uint32_t kFailureTextRgb = 0x800000;
inline constexpr uint32_t RgbOf(TextColour c) { return c == TextColour::Failure ? kFailureTextRgb : kNormalTextRgb; }

class TextField final : public CounterField {
public:
  struct Cell {
    char c = ' ';
    TextColour colour = TextColour::Normal;
  };

  // Draws text at the start of line `line` in the current colour. Lines
  // past kMaxLines are not drawn.
  void Draw(int line, const std::string& text);
  // The workers' counter: line 0.
  void DrawText(const std::string& text) override { Draw(0, text); }

  void SetColour(TextColour colour) { colour_ = colour; }
  TextColour Colour() const { return colour_; }

  // What line n shows, trailing blanks included ("" when nothing was drawn).
  std::string Line(int line) const;
  // The colour of line n's first cell that is not blank (Normal when none).
  TextColour LineColour(int line) const;
  const std::vector<std::vector<Cell>>& Cells() const { return lines_; }
  // Every line, joined by '\n', each with its trailing blanks cut: for
  // tests and messages.
  std::string Visible() const;

  // Called after every draw.
  std::function<void()> changed;

  static constexpr int kMaxLines = 16;

private:
  std::vector<std::vector<Cell>> lines_;
  TextColour colour_ = TextColour::Normal;
};

}  // namespace zolvek
