/*
 * Sets up the guard on the running application during construction: two application-wide event
 * filters, a message service that counts boxes, an idle hook on the event dispatcher, and the
 * link's BetweenPasses and EndAsked callbacks. The destructor removes all of them, link callbacks
 * first. Pumping runs the Qt event queue between EnterPump and LeavePump, and Pump throttles this
 * to once per kPumpMs of the platform clock.
 */
#include "programmer/ui/qt/shell/input_guard.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>

#include "platform/clock.h"

namespace zolvek {

// Counts our message boxes around the service in force.
class InputGuard::HookedMessages final : public platform::MessageService {
public:
  // The hook's BoxShown and BoxClosed calls bracket the inner service's Show, so the hook knows a
  // box of ours is up while it waits for the answer.
  HookedMessages(HelpHookProc& hook, platform::MessageService& inner) : hook_(hook), inner_(inner) {}
  platform::Answer Show(const platform::Message& message) override {
    hook_.BoxShown();
    const platform::Answer answer = inner_.Show(message);
    hook_.BoxClosed();
    return answer;
  }
  void Beep(bool success) override { inner_.Beep(success); }

private:
  HelpHookProc& hook_;
  platform::MessageService& inner_;
};

InputGuard::InputGuard(HelpHookProc& hook, platform::LatchingKeyState& keys, LinkState& link)
    : hook_(hook), link_(link) {
  // The key filter swallows what the hook calls busy; this object, installed
  // after it, sees each event first and tells the hook of ESC presses.
  keyFilter_ = std::make_unique<platform::KeyStateFilter>(keys, [this] { return hook_.Busy(); });
  qApp->installEventFilter(keyFilter_.get());
  qApp->installEventFilter(this);
  // The current service is wrapped and the one it replaces is saved so the destructor can put it
  // back.
  messages_ = std::make_unique<HookedMessages>(hook_, platform::Messages());
  previous_ = platform::SetMessages(messages_.get());
  // Without an event dispatcher instance, no idle hook is connected.
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { hook_.LoopIdle(); });
  link_.BetweenPasses = [this] { return BetweenPasses(); };
  link_.EndAsked = [this] { return hook_.EndAsked(); };
  lastPump_ = platform::CurrentClock().Tick();
}

InputGuard::~InputGuard() {
  // The link callbacks are cleared first, so a link wait can no longer call into this object while
  // it is being taken apart.
  link_.BetweenPasses = nullptr;
  link_.EndAsked = nullptr;
  disconnect(idle_);
  platform::SetMessages(previous_);
  qApp->removeEventFilter(this);
  qApp->removeEventFilter(keyFilter_.get());
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    hook_.EscPressed(platform::CurrentClock().Tick());
  // ESC is only reported to the hook, never consumed; the event goes on to its target.
  return QObject::eventFilter(watched, event);
}

void InputGuard::PumpNow() {
  lastPump_ = platform::CurrentClock().Tick();
  // Enter and Leave tell the hook that the events now being processed come from this pump and not
  // from the normal event loop.
  hook_.EnterPump();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  hook_.LeavePump();
}

void InputGuard::Pump() {
  // With lastPump_ at 1000, a tick of 1009 does nothing and a tick of 1010 pumps.
  if (platform::CurrentClock().Tick() - lastPump_ >= static_cast<uint32_t>(kPumpMs)) PumpNow();
}

bool InputGuard::BetweenPasses() {
  Pump();
  // A false return ends the link's wait, which happens once the hook's EndWait says ESC has lasted
  // long enough.
  return !hook_.EndWait(platform::CurrentClock().Tick());
}

}  // namespace zolvek
