/*
 * Counts the override cursors this object has pushed, so each Set(false) pops only its own and the
 * destructor pops any left over.
 */
#include "programmer/ui/qt/wait_cursor.h"

#include <QApplication>

namespace zolvek {

WaitCursor::~WaitCursor() {
  while (count_ > 0) Set(false);
}

void WaitCursor::Set(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++count_;
  } else if (count_ > 0) {
    QApplication::restoreOverrideCursor();
    --count_;
  }
}

}  // namespace zolvek
