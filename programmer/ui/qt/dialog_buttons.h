// The OK and cancel buttons every modal dialog of the programmer carries,
// found by their ids "IDOK" and "IDCANCEL"; what they do is the dialog's.
#pragma once

class QPushButton;
class QWidget;

namespace zolvek {

struct OkCancelButtons {
  QPushButton* ok;
  QPushButton* cancel;
};

// "OK" (the default button) and `cancelText`, children of dialog.
OkCancelButtons MakeOkCancel(QWidget* dialog, const char* cancelText = "Cancel");

}  // namespace zolvek
