// Every dialog of the IDE offscreen: a user who tabs to a button and presses
// Enter (the main key or the keypad's) presses that button, as Space does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "ide/image/code_image.h"
#include "ide/link/load_progress_form.h"
#include "ide/ui/qt/about_box.h"
#include "ide/ui/qt/breakpoint_property.h"
#include "ide/ui/qt/enter_presses.h"
#include "ide/ui/qt/goto_address.h"
#include "ide/ui/qt/select_port.h"
#include "ide/ui/qt/sfr_edit_dialog.h"
#include "platform/messages.h"
#include "tests/support/test_app.h"

namespace vx930::testing {
namespace {

struct DialogCase {
  const char* name;
  std::function<std::unique_ptr<QDialog>()> make;
  const char* button;  // object name
  bool closes;  // else the press changes the dialog and it stays open
  int result;  // when it closes
};

std::vector<DialogCase> Cases() {
  auto sfr = [](bool writable) {
    return [writable] {
      auto d = std::make_unique<TfmSFRSetting>();
      d->Prepare("ACC    : (Hex)", "5A", writable);
      return std::unique_ptr<QDialog>(std::move(d));
    };
  };
  auto breakpoint = [] {
    auto d = std::make_unique<TfmBrkProperty>();
    d->BrkAddress = 0x1234;
    d->BrkPassCount = 7;
    d->ShowFields();
    return std::unique_ptr<QDialog>(std::move(d));
  };
  auto gotoAddress = [] { return std::unique_ptr<QDialog>(std::make_unique<TfmGotoAddress>()); };
  auto port = [] { return std::unique_ptr<QDialog>(std::make_unique<TSelectPort>(2, nullptr)); };
  auto about = [] { return std::unique_ptr<QDialog>(std::make_unique<TAboutBox>()); };
  // Without a link the download cannot start; its one button gives up first
  // (it then reads "OK") and closes the dialog when pressed again.
  static const CodeImage image{};
  auto download = [] { return std::unique_ptr<QDialog>(std::make_unique<TLoadProgressForm>(nullptr, image)); };
  return {
      {"SFR Setting: Ok", sfr(true), "btnOk", true, QDialog::Accepted},
      {"SFR Setting: Cancel", sfr(true), "btnCancel", true, QDialog::Rejected},
      {"SFR Setting, read-only register: Ok", sfr(false), "btnOk", true, QDialog::Accepted},
      {"breakpoint property: Ok", breakpoint, "btnOk", true, QDialog::Accepted},
      {"breakpoint property: Cancel", breakpoint, "btnCancel", true, QDialog::Rejected},
      {"go to address: OK", gotoAddress, "OKBtn", true, QDialog::Accepted},
      {"go to address: Cancel", gotoAddress, "CancelBtn", true, QDialog::Rejected},
      {"port: OK", port, "OKBtn", true, QDialog::Accepted},
      {"port: Cancel", port, "CancelBtn", true, QDialog::Rejected},
      {"about: OK", about, "OKButton", true, QDialog::Accepted},
      {"download: Cancel", download, "Button1", false, 0},
  };
}

TEST(DialogKeys, EnterOnAFocusedButtonPressesIt) {
  TestApp();
  platform::RecordingMessages messages;
  platform::ScopedMessages scope(messages);
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const DialogCase& c : Cases()) {
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(c.name) + ", " + k.name);
      std::unique_ptr<QDialog> dialog = c.make();
      dialog->show();
      dialog->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
      auto* button = dialog->findChild<QPushButton*>(c.button);
      ASSERT_NE(button, nullptr);
      button->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(button->hasFocus());
      QSignalSpy clicked(button, &QPushButton::clicked);
      QTest::keyClick(button, k.key, k.modifiers);
      EXPECT_EQ(clicked.count(), 1);
      EXPECT_EQ(dialog->isVisible(), !c.closes);
      if (c.closes) {
        EXPECT_EQ(dialog->result(), c.result);
      }
      dialog->hide();
    }
  }
  // Only the download without a link had something to say.
  for (const std::string& text : messages.Texts()) EXPECT_EQ(text, "Erase Chip Failed, Please Check Link!!");
}

// The download's button, once it reads "OK", closes the dialog on Enter too.
TEST(DialogKeys, EnterOnTheDownloadsOkAfterGivingUpClosesIt) {
  TestApp();
  platform::RecordingMessages messages;
  platform::ScopedMessages scope(messages);
  static const CodeImage image{};
  TLoadProgressForm dialog(nullptr, image);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* button = dialog.findChild<QPushButton*>("Button1");
  ASSERT_NE(button, nullptr);
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Return);
  ASSERT_EQ(button->text(), "OK");
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A held Enter repeats its key press; only the press itself clicks, so a
// button that stays (a dialog's step, not its end) is not pressed again.
TEST(DialogKeys, AHeldEnterClicksOnce) {
  TestApp();
  QPushButton button("Next");
  PressOnEnter(&button);
  QSignalSpy clicked(&button, &QPushButton::clicked);
  QTest::keyPress(&button, Qt::Key_Return);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), /*autorep=*/true);
  QApplication::sendEvent(&button, &repeat);
  QTest::keyRelease(&button, Qt::Key_Return);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace vx930::testing
