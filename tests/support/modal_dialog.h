// Works a modal dialog from inside its own event loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace vx930::testing {

// Runs open(); when a modal dialog of type D shows, act works it (and must
// close it). Returns whether it showed.
template <class D>
bool WithModal(const std::function<void()>& open, const std::function<void(D&)>& act) {
  bool shown = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog || shown) return;
    shown = true;
    act(*dialog);
  });
  timer.start();
  open();
  return shown;
}

}  // namespace vx930::testing
