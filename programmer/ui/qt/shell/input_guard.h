// Keeps the user's input off the windows while the programmer is busy, and
// lets them repaint meanwhile: the ESC key filter installed on the
// application with the input hook's Busy as its test, the event pump that
// link waits and progress points call, the hand-back of the windows when
// the event loop goes idle after an aborted operation, and the count of our
// message boxes (which take their own input whatever runs).
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "platform/key_state.h"
#include "platform/messages.h"
#include "platform/qt/key_state_filter.h"
#include "programmer/link/link_state.h"
#include "programmer/ui/core/shell/help_hook.h"

namespace zolvek {

class InputGuard final : public QObject {
public:
  // Installs itself on the application; link's BetweenPasses pumps through
  // it. Uninstalls everything when it goes.
  InputGuard(HelpHookProc& hook, platform::LatchingKeyState& keys, LinkState& link);
  ~InputGuard() override;

  // Lets the windows repaint and take ESC from inside an exchange: the
  // event queue is run, with user input swallowed, at most every kPumpMs of
  // the program's clock (so a wait on a test's virtual clock pumps as one on
  // the wall clock does, however fast it runs).
  void Pump();
  // The same, unthrottled: a progress point shows at once.
  void PumpNow();
  // A link wait's pass: pumps, and ends the wait when ESC has outlasted the
  // operation's grace.
  bool BetweenPasses();

  static constexpr int kPumpMs = 10;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  class HookedMessages;

  HelpHookProc& hook_;
  LinkState& link_;
  std::unique_ptr<platform::KeyStateFilter> keyFilter_;
  std::unique_ptr<HookedMessages> messages_;
  platform::MessageService* previous_ = nullptr;
  uint32_t lastPump_ = 0;  // the clock's tick
  QMetaObject::Connection idle_;
};

}  // namespace zolvek
