/*
 * Installs an event filter on a push button that turns each press of Return or keypad Enter into
 * exactly one click.
 */
#include "ide/ui/qt/enter_presses.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace vx930 {

namespace {

class EnterPresses final : public QObject {
public:
  // The filter is a child of the button, so it is deleted together with the button.
  explicit EnterPresses(QPushButton* button) : QObject(button), button_(button) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A held key repeats without clicking again: one press, one click.
        if (!key->isAutoRepeat()) button_->click();
        // The key is consumed even when it repeats, so the button itself never receives it.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPushButton* button_;
};

}  // namespace

void PressOnEnter(QPushButton* button) { button->installEventFilter(new EnterPresses(button)); }

}  // namespace vx930
