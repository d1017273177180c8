// The device selection and address-range dialogs and the number filters
// offscreen, over their logic on the simulated programmer: the controls by
// their ids, a double click on a type as OK, fields that refuse characters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "programmer/ui/qt/shell/device_dialog.h"
#include "programmer/ui/qt/shell/number_filters.h"
#include "programmer/ui/qt/shell/range_dialog.h"
#include "tests/programmer/ui/core/dialog_rig.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/test_app.h"

namespace zolvek::testing {
namespace {

using vx930::testing::TestApp;
using vx930::testing::WithModal;

// Texts of the rows in order, so indexOf finds a row by its label and whole lists compare at once.
QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// A double click as the mouse makes it: press, release, double click, release.
void DoubleClick(QListWidget* list, int row) {
  // The centre of the row's rectangle in viewport coordinates; the events go to the viewport
  // because an item view takes its mouse input there.
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

QString Text(const QWidget& parent, const char* name) { return parent.findChild<QLabel*>(name)->text(); }

class SetUpDialogsTest : public ::testing::Test {
protected:
  // Each test gets a fresh rig on the LPT link; the test application is ensured before any widget
  // is made.
  SetUpDialogsTest() : rig_(kLinkLpt) { TestApp(); }
  DialogRig rig_;
};

TEST_F(SetUpDialogsTest, MfrTypeBoxListsTheCatalogueByItsControlIds) {
  // The pair is a manufacturer index and a type index.
  rig_.Select({1, 12});  // INTEL 87C51FC
  DeviceDialog model(rig_.ops_, *rig_.commands_, rig_.host_);
  MfrTypeBox box(model);
  EXPECT_EQ(box.objectName(), "MFRTYPEBOX");
  EXPECT_EQ(box.windowTitle(), "Mfr./Type  Select");
  auto* mfrs = box.findChild<QListWidget*>("ctl1096");
  auto* types = box.findChild<QListWidget*>("ctl1097");
  ASSERT_TRUE(mfrs && types);
  // The manufacturer rows mirror the model's list one for one, each with its text and, as user
  // data, its index.
  ASSERT_EQ(mfrs->count(), static_cast<int>(model.Manufacturers().size()));
  for (int i = 0; i < mfrs->count(); ++i) {
    EXPECT_EQ(mfrs->item(i)->text().toStdString(), model.Manufacturers()[static_cast<std::size_t>(i)].text);
    EXPECT_EQ(mfrs->item(i)->data(Qt::UserRole).toUInt(), model.Manufacturers()[static_cast<std::size_t>(i)].index);
  }
  EXPECT_EQ(mfrs->currentItem()->text(), "INTEL");
  EXPECT_EQ(types->currentItem()->text(), "87C51FC");
  EXPECT_EQ(types->currentItem()->data(Qt::UserRole).toUInt(), 12u);
  EXPECT_EQ(Text(box, "ctl1094"), "INTEL");
  EXPECT_EQ(Text(box, "ctl1095"), "87C51FC");

  // Another manufacturer: its types, with the one remembered for it.
  rig_.ops_.SelectedType[0] = 3;  // AMD 87C521
  mfrs->setCurrentRow(static_cast<int>(Items(mfrs).indexOf("AMD")));
  EXPECT_EQ(Items(types), (QStringList{"8751H", "8753H", "87C51", "87C521", "87C52T2", "87C541"}));
  EXPECT_EQ(types->currentItem()->text(), "87C521");
  EXPECT_EQ(Text(box, "ctl1094"), "AMD");
  EXPECT_EQ(Text(box, "ctl1095"), "87C521");
  types->setCurrentRow(0);
  EXPECT_EQ(Text(box, "ctl1095"), "8751H");
  // Picking a row changes the model's type at once, before any OK.
  EXPECT_EQ(model.Type(), 0u);
}

TEST_F(SetUpDialogsTest, ADoubleClickOnATypeIsOkAndOnAManufacturerNothing) {
  rig_.Select({1, 12});
  DeviceDialog model(rig_.ops_, *rig_.commands_, rig_.host_);
  MfrTypeBox box(model);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QListWidget* mfrs = box.ManufacturerList();
  QListWidget* types = box.TypeList();

  const int amd = static_cast<int>(Items(mfrs).indexOf("AMD"));
  mfrs->setCurrentRow(amd);
  // A double click on a manufacturer neither closes the box nor sends anything.
  DoubleClick(mfrs, amd);
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(rig_.Letters(), "");

  const int row = static_cast<int>(Items(types).indexOf("87C541"));
  // Scrolled into view so that the click position lies on the row.
  types->scrollToItem(types->item(row));
  DoubleClick(types, row);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
  // The double click accepted the box: AMD's index 0 and the 87C541 row's index 4 are stored, the
  // device end becomes 0x7FFF, one L record goes out and the panel names the type.
  EXPECT_EQ(rig_.ops_.SelectedMfr, 0u);
  EXPECT_EQ(rig_.ops_.SelectedType[0], 4u);
  EXPECT_EQ(rig_.ops_.DeviceEnd, 0x7FFFu);
  EXPECT_EQ(rig_.Records('L').size(), 1u);
  EXPECT_EQ(rig_.host_.fields.at(PanelField::Type), "87C541");
}

TEST_F(SetUpDialogsTest, TheDeviceEntryPointReportsOkAndCancel) {
  rig_.Select({1, 12});
  bool accepted = true;
  EXPECT_TRUE(WithModal<MfrTypeBox>([&] { accepted = MfrTypeBoxProc(rig_.ops_, *rig_.commands_, rig_.host_, nullptr); },
                                    [](MfrTypeBox& box) {
                                      box.ManufacturerList()->setCurrentRow(0);
                                      box.CancelButton()->click();
                                    }));
  EXPECT_FALSE(accepted);
  // Cancel leaves the manufacturer at 1 though row 0 had been chosen, and nothing is sent.
  EXPECT_EQ(rig_.ops_.SelectedMfr, 1u);
  EXPECT_EQ(rig_.Letters(), "");

  EXPECT_TRUE(WithModal<MfrTypeBox>([&] { accepted = MfrTypeBoxProc(rig_.ops_, *rig_.commands_, rig_.host_, nullptr); },
                                    [](MfrTypeBox& box) {
                                      box.TypeList()->setCurrentRow(0);
                                      box.OkButton()->click();
                                    }));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(rig_.ops_.SelectedMfr, 1u);
  // OK on the first row replaces the type remembered for manufacturer 1.
  EXPECT_NE(rig_.ops_.SelectedType[1], 12u);
  EXPECT_FALSE(rig_.Records('T').empty());
}

TEST_F(SetUpDialogsTest, EditStructShowsTheZoneInItsFourFields) {
  rig_.Select({0, 2});
  RangeDialog model(rig_.ops_, *rig_.commands_, rig_.host_);
  // The box opens at the screen point it is given.
  EditStruct box(model, nullptr, ScreenPoint{40, 70});
  EXPECT_EQ(box.objectName(), "EDITSTRUCT");
  EXPECT_EQ(box.windowTitle(), "Edit Programmer Buffer Mapping");
  EXPECT_EQ(box.pos(), QPoint(40, 70));
  const char* names[] = {"ctl1074", "ctl1075", "ctl1076", "ctl1077"};
  const char* texts[] = {"00000000", "00000FFF", "00000000", "00000FFF"};
  for (int i = 0; i < 4; ++i) {
    auto* field = box.findChild<QLineEdit*>(names[i]);
    ASSERT_TRUE(field) << names[i];
    EXPECT_EQ(field->text(), texts[i]);
    EXPECT_EQ(field->maxLength(), 8);
    // Every field takes at most 8 characters; the last one is read-only and has no validator, the
    // others take typing through one.
    EXPECT_EQ(field->isReadOnly(), i == 3);
    EXPECT_EQ(field->validator() != nullptr, i != 3);
  }
}

TEST_F(SetUpDialogsTest, EditStructStaysOpenOnARefusedValueAndClosesOnGoodOnes) {
  rig_.Select({0, 2});
  RangeDialog model(rig_.ops_, *rig_.commands_, rig_.host_);
  EditStruct box(model);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QLineEdit* end = box.DeviceEndField();
  end->selectAll();
  // 0x1000 lies past the device's last address 0xFFF, so OK shows the range message, keeps the box
  // open and sends nothing.
  QTest::keyClicks(end, "1000");
  box.OkButton()->click();
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(rig_.host_.recorded.Texts(), std::vector<std::string>{"Device end out of range"});
  EXPECT_EQ(rig_.Letters(), "");

  end->selectAll();
  // The hex filter drops G and the minus sign and keeps the case of what passes.
  QTest::keyClicks(end, "G-7fF");
  EXPECT_EQ(end->text(), "7fF");
  QTest::keyClick(end, Qt::Key_Backspace);
  QTest::keyClicks(end, "f");
  EXPECT_EQ(end->text(), "7ff");
  QLineEdit* start = box.DeviceStartField();
  start->selectAll();
  // Device 0x400 to 0x7FF is 0x400 bytes; with buffer start 0 the buffer end follows as 0x3FF.
  QTest::keyClicks(start, "400");
  box.OkButton()->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(rig_.ops_.DeviceStart, 0x400u);
  EXPECT_EQ(rig_.ops_.DeviceEnd, 0x7FFu);
  EXPECT_EQ(rig_.ops_.BufferEnd, 0x3FFu);
  EXPECT_EQ(rig_.Letters(), "TWWWWWWWWWS");
}

TEST_F(SetUpDialogsTest, TheRangeEntryPointOpensAtThePanelAndReportsOkAndCancel) {
  rig_.Select({0, 2});
  // The box must open at the point the host gives for the panel.
  rig_.host_.panelAt = ScreenPoint{120, 30};
  bool accepted = true;
  EXPECT_TRUE(WithModal<EditStruct>([&] { accepted = EditStructProc(rig_.ops_, *rig_.commands_, rig_.host_, nullptr); },
                                    [](EditStruct& box) {
                                      EXPECT_EQ(box.pos(), QPoint(120, 30));
                                      // setText is not filtered; Cancel must leave the buffer
                                      // start at 0.
                                      box.BufferStartField()->setText("1000");
                                      box.CancelButton()->click();
                                    }));
  EXPECT_FALSE(accepted);
  EXPECT_EQ(rig_.ops_.BufferStart, 0u);
  EXPECT_EQ(rig_.Letters(), "");

  EXPECT_TRUE(WithModal<EditStruct>([&] { accepted = EditStructProc(rig_.ops_, *rig_.commands_, rig_.host_, nullptr); },
                                    [](EditStruct& box) {
                                      box.BufferStartField()->setText("1000");
                                      box.OkButton()->click();
                                    }));
  EXPECT_TRUE(accepted);
  // The device span 0 to 0xFFF is 0x1000 bytes, so from buffer start 0x1000 the buffer end becomes
  // 0x1FFF.
  EXPECT_EQ(rig_.ops_.BufferStart, 0x1000u);
  EXPECT_EQ(rig_.ops_.BufferEnd, 0x1FFFu);
}

TEST_F(SetUpDialogsTest, EachFilterRefusesTheCharactersItDoesNotPass) {
  struct Case {
    NumberFilter filter;
    const char* typed;
  };
  // Each case pairs a filter with the characters it lets through from the typed string below.
  const Case cases[] = {{NumberFilter::Hex, "0189afAF"}, {NumberFilter::Decimal, "0189"}, {NumberFilter::Digit8, "018"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit field;
    InstallNumberFilter(&field, c.filter);
    field.show();
    // The same keys go to every filter; only the characters it passes remain.
    QTest::keyClicks(&field, "0189afAFgGx- +.");
    EXPECT_EQ(field.text(), c.typed);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString(c.typed).chopped(1));
    // A paste holding a character the filter refuses is refused whole.
    field.clear();
    // An insert holding one refused character is refused whole, not trimmed.
    field.insert("12G4");
    EXPECT_EQ(field.text(), "");
    field.insert("12");
    EXPECT_EQ(field.text(), "12");
    // Text the program put in is not judged: it takes Backspace, and typing
    // through the filter.
    field.setText("xy");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "x");
    QTest::keyClicks(&field, "g0");
    EXPECT_EQ(field.text(), "x0");
    // An insert is still judged, so "y" is refused though the field already holds an "x" put in by
    // the program.
    field.insert("y");
    EXPECT_EQ(field.text(), "x0");
  }
}

// A typing limit stops typing only: text the program put in past it still
// loses a character to each Backspace or Delete, and typing comes back once
// the text is under the limit.
TEST_F(SetUpDialogsTest, ATypingLimitNeverStopsADeletion) {
  QLineEdit field;
  // The last argument limits typing to two characters.
  InstallNumberFilter(&field, NumberFilter::Hex, 2);
  field.show();
  QTest::keyClicks(&field, "123");
  EXPECT_EQ(field.text(), "12");
  // Text the program sets may exceed the limit, and Backspace still shortens it.
  field.setText("ABCD");
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "ABC");
  // Three characters are over the limit of two, so typing is refused.
  QTest::keyClicks(&field, "5");
  EXPECT_EQ(field.text(), "ABC");
  field.home(false);
  QTest::keyClick(&field, Qt::Key_Delete);
  EXPECT_EQ(field.text(), "BC");
  QTest::keyClick(&field, Qt::Key_Delete);
  EXPECT_EQ(field.text(), "C");
  // One character is under the limit, so typing works again; the cursor is at the start, giving
  // "5C".
  QTest::keyClicks(&field, "5");
  EXPECT_EQ(field.text(), "5C");
}

}  // namespace
}  // namespace zolvek::testing
