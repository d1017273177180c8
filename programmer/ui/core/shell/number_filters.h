// The character filters of the number fields of every programmer dialog: a
// field for an address or a byte takes hexadecimal digits, the voltage and
// serial-number fields decimal digits, one configuration field the digits 0
// to 8. Each filter passes backspace and its digits and drops every other
// typed character; the views install them on their edit fields.
#pragma once

namespace zolvek {

inline constexpr char32_t kBackspace = 0x08;

// Backspace, 0-9, a-f and A-F.
bool HexEditProc(char32_t c);
// Backspace and 0-9.
bool DecEditProc(char32_t c);
// Backspace and 0-8.
bool Digit8EditProc(char32_t c);

enum class NumberFilter { Hex, Decimal, Digit8 };
// The filter's verdict on one typed character.
bool FilterPasses(NumberFilter filter, char32_t c);

}  // namespace zolvek
