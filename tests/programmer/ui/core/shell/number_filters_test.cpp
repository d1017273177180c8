// The three character filters of the number fields.
#include "programmer/ui/core/shell/number_filters.h"

#include <gtest/gtest.h>

namespace zolvek {
namespace {

// Each row states whether the hex, decimal and Digit8 filters pass a character; the neighbours of
// each accepted range and some non-ASCII code points probe the edges.
TEST(NumberFiltersTest, EachFilterPassesBackspaceAndItsDigitsOnly) {
  struct Case {
    char32_t c;
    bool hex, dec, digit8;
  };
  // Digit8 passes '8' but refuses '9'; backspace is the only control character that any filter
  // passes.
  const Case cases[] = {
      {kBackspace, true, true, true}, {U'0', true, true, true},   {U'8', true, true, true},
      {U'9', true, true, false},      {U'a', true, false, false}, {U'f', true, false, false},
      {U'A', true, false, false},     {U'F', true, false, false}, {U'g', false, false, false},
      {U'G', false, false, false},    {U'x', false, false, false}, {U'-', false, false, false},
      {U' ', false, false, false},    {U'/', false, false, false}, {U':', false, false, false},
      {U'@', false, false, false},    {U'`', false, false, false}, {U'\r', false, false, false},
      {0x7F, false, false, false},    {U'\u00E9', false, false, false}, {0xFF10, false, false, false},
  };
  for (const Case& c : cases) {
    // The code point is traced as a number, since a char32_t does not print readably.
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(HexEditProc(c.c), c.hex);
    EXPECT_EQ(DecEditProc(c.c), c.dec);
    EXPECT_EQ(Digit8EditProc(c.c), c.digit8);
    // FilterPasses with each NumberFilter value must agree with the matching free function.
    EXPECT_EQ(FilterPasses(NumberFilter::Hex, c.c), c.hex);
    EXPECT_EQ(FilterPasses(NumberFilter::Decimal, c.c), c.dec);
    EXPECT_EQ(FilterPasses(NumberFilter::Digit8, c.c), c.digit8);
  }
}

}  // namespace
}  // namespace zolvek
