#include "programmer/ui/qt/wait_cursor.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/test_app.h"

namespace zolvek {
namespace {

// Two hosts share the application's one cursor stack: one host's extra
// restore must leave the other's hourglass up, and a host that goes while
// busy takes only its own down.
TEST(WaitCursor, EachHostTakesDownOnlyItsOwn) {
  vx930::testing::TestApp();
  WaitCursor outer;
  outer.Set(true);
  {
    WaitCursor inner;
    inner.Set(true);
    inner.Set(true);
    inner.Set(false);
    inner.Set(false);
    inner.Set(false);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    inner.Set(true);
  }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  outer.Set(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace zolvek
