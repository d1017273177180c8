/*
 * Holds a field's lines as rows of coloured cells. Draw writes from column 0 and only ever
 * lengthens a row, so a text's padding decides what it leaves of the one before. Line, LineColour
 * and Visible read the cells back.
 */
#include "programmer/ui/core/operations/text_field.h"

namespace zolvek {

void TextField::Draw(int line, const std::string& text) {
  if (line < 0 || line >= kMaxLines) return;
  const auto n = static_cast<std::size_t>(line);
  if (lines_.size() <= n) lines_.resize(n + 1);
  std::vector<Cell>& cells = lines_[n];
  if (cells.size() < text.size()) cells.resize(text.size());
  // Cells past the end of text keep their old character and colour.
  for (std::size_t i = 0; i < text.size(); ++i) cells[i] = Cell{text[i], colour_};
  if (changed) changed();
}

std::string TextField::Line(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return {};
  std::string text;
  for (const Cell& cell : lines_[static_cast<std::size_t>(line)]) text += cell.c;
  return text;
}

TextColour TextField::LineColour(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= lines_.size()) return TextColour::Normal;
  // A line of blanks only reports Normal.
  for (const Cell& cell : lines_[static_cast<std::size_t>(line)])
    if (cell.c != ' ') return cell.colour;
  return TextColour::Normal;
}

std::string TextField::Visible() const {
  std::string all;
  for (std::size_t n = 0; n < lines_.size(); ++n) {
    std::string text = Line(static_cast<int>(n));
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    if (n) all += '\n';
    all += text;
  }
  return all;
}

}  // namespace zolvek
