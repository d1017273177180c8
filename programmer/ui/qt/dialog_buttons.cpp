/*
 * Makes a dialog's OK and cancel push buttons, named IDOK and IDCANCEL, with OK as the default
 * button.
 */
#include "programmer/ui/qt/dialog_buttons.h"

#include <QPushButton>

namespace zolvek {

// Nothing is connected here; each caller wires the buttons' clicks itself.
OkCancelButtons MakeOkCancel(QWidget* dialog, const char* cancelText) {
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("IDOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(cancelText, dialog);
  cancel->setObjectName("IDCANCEL");
  return {ok, cancel};
}

}  // namespace zolvek
