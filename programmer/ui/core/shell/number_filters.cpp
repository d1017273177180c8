/*
 * Decides per typed character whether a number field keeps it. Three predicates each pass
 * backspace plus a digit range, and FilterPasses chooses one by the field's NumberFilter.
 */
#include "programmer/ui/core/shell/number_filters.h"

namespace zolvek {

bool HexEditProc(char32_t c) {
  return c == kBackspace || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

bool DecEditProc(char32_t c) { return c == kBackspace || (c >= U'0' && c <= U'9'); }

bool Digit8EditProc(char32_t c) { return c == kBackspace || (c >= U'0' && c <= U'8'); }

bool FilterPasses(NumberFilter filter, char32_t c) {
  switch (filter) {
    case NumberFilter::Hex: return HexEditProc(c);
    case NumberFilter::Decimal: return DecEditProc(c);
    case NumberFilter::Digit8: return Digit8EditProc(c);
  }
  // Reached only with a value outside the enum, and that character is dropped.
  return false;
}

}  // namespace zolvek
