// Enter on a focused push button presses it, as Space does. The dialogs
// whose buttons are no default (so that Enter in a field does the field's
// work instead) would otherwise leave a user who tabbed to a button with a
// key that does nothing.
#pragma once

class QPushButton;

namespace vx930 {

// Return and the keypad's Enter click the button while it has the focus.
void PressOnEnter(QPushButton* button);

}  // namespace vx930
