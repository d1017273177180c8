#include "programmer/ui/qt/shell/input_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/clock.h"
#include "tests/support/test_app.h"

namespace zolvek {
namespace {

// Inside a link wait the event queue is pumped every few milliseconds of the
// wait, however long the wait: an ESC the user gives in the middle of it is
// seen within the pump's period, and a wait shorter than a second still
// pumps. Virtual time: each pass of the wait is a millisecond.
// The hook, the keys and the link of an application on virtual time.
class InputGuardTest : public ::testing::Test {
protected:
  InputGuardTest() { vx930::testing::TestApp(); }

  platform::VirtualClock clock{1000};
  platform::ScopedClock scoped{clock};
  OpsState ops;
  HelpHookProc hook{ops};
  platform::LatchingKeyState keys;
  LinkState link;
};

TEST_F(InputGuardTest, AWaitPumpsTheQueueEveryFewMilliseconds) {
  InputGuard guard(hook, keys, link);
  ops.OperationBusy = 1;
  QWidget window;
  for (const uint32_t pressAt : {5u, 300u, 777u}) {
    SCOPED_TRACE(pressAt);
    keys.Clear(platform::Key::Escape);
    uint32_t seenAfter = 1000;  // not seen
    for (uint32_t ms = 0; ms < 1000; ++ms) {
      if (ms == pressAt)
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      ASSERT_TRUE(link.BetweenPasses());  // no grace spent yet: the wait goes on
      if (ms >= pressAt && keys.TakePressed(platform::Key::Escape)) {
        seenAfter = ms - pressAt;
        break;
      }
      clock.Advance(1);
    }
    EXPECT_LE(seenAfter, static_cast<uint32_t>(InputGuard::kPumpMs));
    EXPECT_TRUE(ops.OperationBusy);
  }
}

// The link learns of an ESC pressed in a wait at once, though the wait
// itself ends only after the grace: a command that waited for earlier work
// is then the user's. The press is over once the handler is back in its
// loop.
TEST_F(InputGuardTest, TheLinkSeesThePressAtOnceAndUntilTheLoopIsIdle) {
  {
    InputGuard guard(hook, keys, link);
    ASSERT_TRUE(link.EndAsked);
    QWidget window;
    EXPECT_FALSE(link.EndAsked());
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    clock.Advance(InputGuard::kPumpMs);
    EXPECT_TRUE(link.BetweenPasses());  // the wait goes on, in its grace
    EXPECT_TRUE(link.EndAsked());
    hook.LoopIdle();
    EXPECT_FALSE(link.EndAsked());
  }
  EXPECT_FALSE(link.EndAsked);
}

}  // namespace
}  // namespace zolvek
