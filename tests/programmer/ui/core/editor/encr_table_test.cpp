// The encryption and EEPROM table window's logic on the simulated
// programmer: creation and destruction, the table's keys and typing, Load,
// Save, Program and Close with what reaches the programmer, on each link.
#include "programmer/ui/core/editor/encr_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "programmer/link/config_transfers.h"
#include "programmer/ops/device_operations.h"
#include "tests/programmer/ui/core/editor/editor_tool_rig.h"

namespace zolvek::testing {
namespace {

// Records each request of the table window in order as text in `events`. It keeps the Program
// item's state and the last move. It answers the size query from `rect` and the file dialogs from
// `loadPath` and `savePath`, where an empty optional acts as a cancelled dialog.
class FakeTableHost final : public EncrTableHost {
public:
  void EnableEncryptionCommand(bool enabled) override { events.push_back(enabled ? "1330 on" : "1330 off"); }
  void EnableMainWindow(bool enabled) override { events.push_back(enabled ? "main on" : "main off"); }
  void EnableProgramItem(bool enabled) override { program = enabled; }
  void MoveWindow(const WindowRect& r) override { moved = r; }
  WindowRect CurrentRect() const override { return rect; }
  std::optional<std::string> AskLoadPath() override { return loadPath; }
  std::optional<std::string> AskSavePath() override { return savePath; }
  void DestroyWindow() override { events.push_back("destroy"); }
  void SetBusyCursor(bool busy) override {
    events.push_back(busy ? "busy" : "idle");
    // The hook runs after the event is recorded, so a test can sample state at the moment the
    // hourglass goes up or comes down.
    if (onCursor) onCursor(busy);
  }

  std::vector<std::string> events;
  bool program = false;
  std::optional<WindowRect> moved;
  // The window's current place. The escape test expects its width of 300 to be stored on close and
  // its x of 10 to come back on the next opening.
  WindowRect rect{10, 20, 300, 200};
  std::optional<std::string> loadPath, savePath;
  std::function<void(bool)> onCursor;
};

// The table rig with the fake host.
class CoreTableRig : public TableRig {
public:
  explicit CoreTableRig(int32_t kind) : TableRig(kind) {}
  FakeTableHost table_;
};

// `n` bytes counting up from `from`, wrapping through the uint8_t cast. For example, Counting(64,
// 0x80) gives 0x80 through 0xBF.
Bytes Counting(std::size_t n, uint8_t from = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// Runs each case once per link through the instantiation below.
class EncrTableTest : public ::testing::TestWithParam<int32_t> {
protected:
  EncrTableTest() : rig_(GetParam()) {}
  CoreTableRig rig_;
};

TEST_P(EncrTableTest, OpensOnTheProgrammersCopyWithTheMainWindowOff) {
  rig_.Select(TableDevice(0x40, 0x00));
  rig_.Hold(Counting(64, 0x80));
  // A 64-byte table at 16 bytes a row gives 4 rows. Opening turns the encryption command and the
  // main window off, and leaves the window unmoved because no place has been stored yet.
  EncrTable table(rig_.TableParts(), rig_.table_);
  EXPECT_EQ(rig_.table_.events, (std::vector<std::string>{"1330 off", "main off"}));
  EXPECT_TRUE(rig_.table_.program);
  EXPECT_FALSE(rig_.table_.moved);
  EXPECT_EQ(Bytes(rig_.ops_.EncrBuffer.begin(), rig_.ops_.EncrBuffer.begin() + 64), Counting(64, 0x80));
  EXPECT_EQ(rig_.Letters(), "XT");  // the table read, then ready for an operation
  EXPECT_EQ(table.TableSize(), 64u);
  EXPECT_EQ(table.Grid().View().RowCount, 4u);
  EXPECT_EQ(table.Title(), "Encryption");
  // 56 cells of 8 pixels across, and a 16-pixel header above 10 rows. Row 4 lies past the last of
  // the 4 rows, so it shows as 48 blanks.
  table.Resize(56 * 8, 16 + 10 * 16, 8, 16);
  EXPECT_EQ(table.Grid().Label(0), "000000  ");
  EXPECT_EQ(table.Grid().Shown(0), "80 81 82 83 84 85 86 87-88 89 8A 8B 8C 8D 8E 8F ");
  EXPECT_EQ(table.Grid().Shown(4), std::string(48, ' '));
  EXPECT_EQ(table.Grid().Header(), " 0  1  2  3  4  5  6  7- 8  9  A  B  C  D  E  F ");
  // A read that fails halfway, or that nothing answers: the window shows
  // the table as it was.
  rig_.ops_.EncrBuffer.fill(0x11);
  // Before each failing opening the PC copy is filled with 0x11, so the checks after it show the
  // read left the copy untouched. The inner braces open and destroy each window at once.
  rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("X#20:drop", nullptr));
  { EncrTable again(rig_.TableParts(), rig_.table_); }
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0x11);
  rig_.prog_->ClearFaults();
  // With the cable pulled, nothing answers the read.
  rig_.prog_->PullCable();
  { EncrTable again(rig_.TableParts(), rig_.table_); }
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0x11);
  EXPECT_EQ(rig_.ops_.EncrBuffer[63], 0x11);
}

// The 40-byte file fills the first 40 bytes and leaves the rest of the 64-byte table at 0xFF. The
// Y record holds 5 bytes ahead of 256 table bytes, which are the table repeated every 64 bytes.
TEST_P(EncrTableTest, LoadTakesTheFileWithTheRestAtFFAndSendsItRepeated) {
  rig_.Select(TableDevice(0x40, 0x00));
  // A path longer than 79 characters is kept whole.
  const std::string path = rig_.WriteFile(std::string(90, 'n') + ".bin", std::string(40, '\x5A'));
  rig_.table_.loadPath = path;
  EncrTable table(rig_.TableParts(), rig_.table_);
  rig_.prog_->Log().Clear();
  table.Command(encr_cmd::Load);
  EXPECT_EQ(rig_.files_.EncrFileName, path);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(rig_.ops_.EncrBuffer[i], i < 40 ? 0x5A : 0xFF) << i;
  EXPECT_EQ(rig_.Letters(), "Y");
  Bytes sent = rig_.Records('Y').at(0).in;
  ASSERT_EQ(sent.size(), 5u + 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(sent[5 + i], rig_.ops_.EncrBuffer[i % 64]) << i;
  // Reading the table back from the programmer gives exactly the 256 bytes sent.
  EXPECT_EQ(rig_.Held(), Bytes(sent.begin() + 5, sent.end()));
  EXPECT_TRUE(rig_.Messages().empty());
  // A longer file gives its first bytes only.
  rig_.table_.loadPath = rig_.WriteFile("long.bin", std::string(100, '\x21'));
  // Load called directly behaves as the Load command. Only the first 64 of the file's 100 bytes
  // are taken, and bytes 64 to 255 are their repeat.
  table.Load();
  EXPECT_EQ(rig_.ops_.EncrBuffer[63], 0x21);
  EXPECT_EQ(rig_.ops_.EncrBuffer[64], 0x21);  // the repeat, not the file's byte 64
  EXPECT_EQ(rig_.ops_.EncrBuffer[255], 0x21);
}

// Builds a driver whose chip has a 64-byte table and the catalogue's erase kind for the device.
// The monitor and the ID check are turned off, so Program goes straight to sending and
// programming.
TEST_P(EncrTableTest, ProgramSendsTheTableAndProgramsIt) {
  const Pick device = TableDevice(0x40, 0x00);
  sim::programmer::ChipParams chip;
  chip.securityTableSize = 0x40;
  chip.eraseKind = static_cast<uint8_t>(FindDeviceType(device.first, device.second)->eraseKind);
  rig_.UseWithDriver(GetParam(), chip);
  rig_.state_.NoMonitor = 0;
  rig_.Select(device);
  rig_.ops_.IdCheckEnabled = 0;
  EncrTable table(rig_.TableParts(), rig_.table_);
  table.Resize(56 * 8, 16 + 5 * 16, 8, 16);
  // Typing two hex digits at the caret sets byte 0 to 0x12 in the PC copy before Program.
  table.Char(U'1');
  table.Char(U'2');
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0x12);
  rig_.prog_->Log().Clear();
  table.Command(encr_cmd::Program);
  EXPECT_EQ(rig_.Letters(), "YBP");
  EXPECT_TRUE(rig_.Messages().empty());
  EXPECT_EQ(rig_.host_.recorded.Beeps(true), 1);
  std::vector<uint8_t> programmed;
  // The simulated chip's own table, read from the engine after programming, must hold the typed
  // byte.
  rig_.Engine([&](sim::programmer::Engine& e) { programmed = e.GetChip().Table(); });
  ASSERT_EQ(programmed.size(), 0x40u);
  EXPECT_EQ(programmed[0], 0x12);
}

INSTANTIATE_TEST_SUITE_P(Links, EncrTableTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

// Cases that do not depend on the link run on COM only.
class EncrTableCom : public ::testing::Test {
protected:
  EncrTableCom() : rig_(kLinkCom) {}
  CoreTableRig rig_;
};

// A device without a table cannot open the window. Neither can the index one past the last
// manufacturer, which selects no device.
TEST_F(EncrTableCom, OpensOnlyForADeviceWithATable) {
  rig_.Select(FindDevice([](uint32_t, uint32_t, const DeviceTypeRecord& d) { return d.securityTableSize == 0; }));
  EXPECT_FALSE(EncrTable::CanOpen(rig_.ops_));
  rig_.Select(TableDevice(0x20, 0x00));
  EXPECT_TRUE(EncrTable::CanOpen(rig_.ops_));
  rig_.ops_.SelectedMfr = ManufacturerCount;  // no device at all
  EXPECT_FALSE(EncrTable::CanOpen(rig_.ops_));
}

// Each byte takes three columns ("XX "), so after two digits the caret sits at column 3. A non-hex
// character returns false and leaves the caret where it is. Tab moves it from 3 to 6, and
// backspace moves it back to 4. No typing sends anything to the programmer.
TEST_F(EncrTableCom, TypingChangesOnlyThePcCopy) {
  rig_.Select(TableDevice(0x20, 0x00));
  EncrTable table(rig_.TableParts(), rig_.table_);
  table.Resize(56 * 8, 16 + 5 * 16, 8, 16);
  rig_.prog_->Log().Clear();
  EXPECT_TRUE(table.Char(U'1'));
  EXPECT_TRUE(table.Char(U'2'));
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0x12);
  EXPECT_EQ(table.Grid().View().CaretColumn, 3);  // byte 1's high digit
  EXPECT_FALSE(table.Char(U'g'));
  EXPECT_EQ(table.Grid().View().CaretColumn, 3);
  table.Char(U'\t');  // two digits on
  EXPECT_EQ(table.Grid().View().CaretColumn, 6);
  table.Char(U'\b');
  EXPECT_EQ(table.Grid().View().CaretColumn, 4);
  EXPECT_TRUE(rig_.Letters().empty());

  // Page Down and End keep row 0 of a 2-row table at the top.
  table.Key(GridKey::PageDown);
  EXPECT_EQ(table.Grid().View().TopRow, 0u);
  table.Key(GridKey::End);
  EXPECT_EQ(table.Grid().View().TopRow, 0u);
  // The last byte's low digit goes no further right.
  table.Key(GridKey::Down);
  for (int i = 0; i < 40; ++i) table.Key(GridKey::Right);
  EXPECT_EQ(table.Grid().View().ScrollColumn + table.Grid().View().CaretColumn, 46);
  EXPECT_EQ(table.Grid().CaretAddress(), 31u);
  // Page right is two line steps.
  table.Scroll(HorizontalScroll::PageLeft);
  EXPECT_EQ(table.Grid().View().ScrollColumn, 0);
  table.Scroll(HorizontalScroll::PageRight);
  EXPECT_EQ(table.Grid().View().ScrollColumn, 6);
}

// Escape returns false and destroys the window before turning both commands back on. The table is
// sent on close with the edited byte 3, repeated every 32 bytes, and the window's rect is stored.
TEST_F(EncrTableCom, EscapeClosesSendingTheTableAndStoringThePlace) {
  rig_.Select(TableDevice(0x20, 0x00));
  {
    EncrTable table(rig_.TableParts(), rig_.table_);
    table.Resize(56 * 8, 16 + 5 * 16, 8, 16);
    table.Key(GridKey::Down);
    table.Key(GridKey::Right);
    rig_.ops_.EncrBuffer[3] = 0x77;
    rig_.prog_->Log().Clear();
    rig_.table_.events.clear();
    EXPECT_FALSE(table.Char(U'\x1B'));
    EXPECT_EQ(rig_.table_.events, (std::vector<std::string>{"destroy", "1330 on", "main on"}));
    table.Destroyed();  // the window's own call comes too, and does nothing more
    EXPECT_EQ(rig_.table_.events.size(), 3u);
  }
  EXPECT_EQ(rig_.Letters(), "Y");
  const Bytes sent = rig_.Records('Y').at(0).in;
  EXPECT_EQ(sent[5 + 3], 0x77);
  EXPECT_EQ(sent[5 + 32 + 3], 0x77);  // repeated to 256 bytes
  EXPECT_TRUE(rig_.window_.RectStored);
  EXPECT_EQ(rig_.window_.Rect.width, 300);

  // The next opening comes back at the same place, row and caret.
  EncrTable again(rig_.TableParts(), rig_.table_);
  ASSERT_TRUE(rig_.table_.moved);
  EXPECT_EQ(rig_.table_.moved->x, 10);
  EXPECT_EQ(again.Grid().View().CaretRow, 1);
  EXPECT_EQ(again.Grid().View().CaretColumn, 1);
}

// The window's destruction alone only turns the commands back on: no transfer and no stored rect.
TEST_F(EncrTableCom, TheSystemMenusCloseSendsNothingAndStoresNothing) {
  rig_.Select(TableDevice(0x20, 0x00));
  EncrTable table(rig_.TableParts(), rig_.table_);
  rig_.prog_->Log().Clear();
  rig_.table_.events.clear();
  table.Destroyed();
  EXPECT_EQ(rig_.table_.events, (std::vector<std::string>{"1330 on", "main on"}));
  EXPECT_TRUE(rig_.Letters().empty());
  EXPECT_FALSE(rig_.window_.RectStored);
}

// A 2048-byte EEPROM table (family 0x10) gives 128 rows of 16. Raising the byte at 0x10000 by 0x40
// should raise the low 16 bits of the checksum by the same amount once Close sums the buffer
// again.
TEST_F(EncrTableCom, ClosingAnEepromTableShowsTheChecksumAnew) {
  rig_.Select(TableDevice(0x800, 0x10));
  EncrTable table(rig_.TableParts(), rig_.table_);
  EXPECT_EQ(table.Grid().View().RowCount, 128u);
  rig_.Put(0x10000, {0x00});
  rig_.services_->ShowBufferChecksum();
  const uint32_t before = rig_.ops_.BufferChecksumValue;
  rig_.Put(0x10000, {0x40});  // the EEPROM's part of the checksum
  // The sum is taken under the hourglass: still the old one when it goes up,
  // the new one when it comes down.
  std::vector<uint32_t> seen;
  rig_.table_.onCursor = [&](bool) { seen.push_back(rig_.ops_.BufferChecksumValue); };
  rig_.table_.events.clear();
  // Close destroys the window and turns both commands back on before the busy and idle pair around
  // the sum. The cursor hook records the old sum at busy and the new one at idle.
  table.Close();
  rig_.table_.onCursor = nullptr;
  EXPECT_EQ(rig_.ops_.BufferChecksumValue & 0xFFFF, (before + 0x40) & 0xFFFF);
  EXPECT_EQ(rig_.table_.events, (std::vector<std::string>{"destroy", "1330 on", "main on", "busy", "idle"}));
  EXPECT_EQ(seen, (std::vector<uint32_t>{before, rig_.ops_.BufferChecksumValue}));
}

// For a 2048-byte and a 32-byte table, the file holds exactly the table's size, not the 256-byte
// repeat. Destroyed ends each window before the next one opens.
TEST_F(EncrTableCom, SaveWritesExactlyTheTable) {
  struct Case {
    uint32_t size, family;
  };
  for (const Case& c : {Case{0x800, 0x10}, Case{0x20, 0x00}}) {
    rig_.Select(TableDevice(c.size, c.family));
    EncrTable table(rig_.TableParts(), rig_.table_);
    for (uint32_t i = 0; i < c.size; ++i) rig_.ops_.EncrBuffer[i] = static_cast<uint8_t>(i * 3);
    rig_.table_.savePath = (rig_.folder_ / "table out.bin").string();
    table.Command(encr_cmd::Save);
    const std::string file = rig_.ReadFile(*rig_.table_.savePath);
    ASSERT_EQ(file.size(), c.size);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), rig_.ops_.EncrBuffer.begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    EXPECT_TRUE(rig_.Messages().empty());
    table.Destroyed();
  }
}

TEST_F(EncrTableCom, FileErrorsAreSaidAndLeaveTheTable) {
  rig_.Select(TableDevice(0x40, 0x00));
  EncrTable table(rig_.TableParts(), rig_.table_);
  rig_.ops_.EncrBuffer.fill(0x33);
  rig_.prog_->Log().Clear();
  struct Case {
    std::string path;
    bool save;
    std::string message;
    platform::Icon icon;
  };
  const std::string missing = (rig_.folder_ / "missing.bin").string();
  const std::string empty = rig_.WriteFile("empty.bin", "");
  // The empty file's message lacks the exclamation mark that the other load failures carry. Save
  // failures show a warning icon, while load failures show an error icon.
  const Case cases[] = {
      {missing, false, missing + " open error!", platform::Icon::Error},
      {empty, false, empty + " open error", platform::Icon::Error},
      {rig_.folder_.string(), false, rig_.folder_.string() + " open error!", platform::Icon::Error},
      {"/dev/full", true, "Cannot write to /dev/full.", platform::Icon::Warning},
      {missing + "/x.bin", true, "Cannot write to " + missing + "/x.bin.", platform::Icon::Warning},
  };
  for (const Case& c : cases) {
    rig_.host_.recorded.Clear();
    rig_.files_.EncrFileName = "None";
    (c.save ? rig_.table_.savePath : rig_.table_.loadPath) = c.path;
    table.Command(c.save ? encr_cmd::Save : encr_cmd::Load);
    const auto shown = rig_.Shown();
    ASSERT_EQ(shown.size(), 1u) << c.path;
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].icon, c.icon);
    // A chosen load path is kept even when the file failed.
    EXPECT_EQ(rig_.files_.EncrFileName, c.save ? "None" : c.path);
  }
  // Every failed load leaves the 0x33 fill untouched and sends nothing.
  EXPECT_EQ(rig_.ops_.EncrBuffer[0], 0x33);
  EXPECT_EQ(rig_.ops_.EncrBuffer[63], 0x33);
  EXPECT_TRUE(rig_.Letters().empty());
  // Cancel in a file dialog does nothing.
  rig_.host_.recorded.Clear();
  // With both dialogs cancelled, neither Load nor Save shows a message or changes the stored file
  // name.
  rig_.table_.loadPath.reset();
  rig_.table_.savePath.reset();
  table.Load();
  table.Save();
  EXPECT_TRUE(rig_.Messages().empty());
  EXPECT_EQ(rig_.files_.EncrFileName, "None");
}

// With the chip ID faked to zero, a device that checks its ID stops with the ID-code error. No P
// record sent starts with 'N'.
TEST_F(EncrTableCom, ProgramStopsOnAWrongChipOrATableThatDidNotArrive) {
  rig_.UseWithDriver(kLinkCom);
  rig_.state_.NoMonitor = 0;
  const Pick device = FindDevice([](uint32_t, uint32_t, const DeviceTypeRecord& d) {
    return d.securityTableSize == 0x40 && d.family == 0 && d.idCheck == 1 && d.idByteCount != 0;
  });
  rig_.Select(device);
  rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("*:chipid:00000000", nullptr));
  EncrTable table(rig_.TableParts(), rig_.table_);
  rig_.prog_->Log().Clear();
  table.Program();
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{kIdCodeError}));
  EXPECT_EQ(rig_.Shown()[0].icon, platform::Icon::Error);
  EXPECT_EQ(rig_.host_.recorded.Beeps(true), 0);
  for (const auto& op : rig_.Records('P')) EXPECT_NE(op.in.at(0), 'N');

  // The ID check off, but the table does not reach the programmer.
  rig_.host_.recorded.Clear();
  rig_.ops_.IdCheckEnabled = 0;
  rig_.prog_->ClearFaults();
  // After the faults are cleared and this drop fault is added, Program shows the program error and
  // sends no P record.
  rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("*@1#0:drop", nullptr));
  rig_.prog_->Log().Clear();
  table.Program();
  EXPECT_EQ(rig_.Messages(), (std::vector<std::string>{kProgramError}));
  EXPECT_TRUE(rig_.Records('P').empty());
  EXPECT_EQ(rig_.host_.recorded.Beeps(true), 1);
}

// For a family-7 device, the table window opens with its Program item disabled.
TEST_F(EncrTableCom, AFamilySevenTableCannotBeProgrammedHere) {
  rig_.Select(TableDevice(0x40, 0x07));
  EncrTable table(rig_.TableParts(), rig_.table_);
  EXPECT_FALSE(rig_.table_.program);
}

// A 32-byte table is repeated over bytes 0 to 255, and byte 256 keeps its 0xEE. With a size of
// 2048 or of 0, byte 1 keeps its 0xEE.
TEST(RepeatTable, FillsTheFirst256BytesWithTheTable) {
  std::array<uint8_t, kEncrBufferSize> t{};
  t.fill(0xEE);
  for (int i = 0; i < 32; ++i) t[i] = static_cast<uint8_t>(i);
  RepeatTable(t, 32);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i % 32) << i;
  EXPECT_EQ(t[256], 0xEE);
  std::array<uint8_t, kEncrBufferSize> big{};
  big.fill(0xEE);
  big[0] = 1;
  RepeatTable(big, 2048);
  RepeatTable(big, 0);
  EXPECT_EQ(big[1], 0xEE);
}

}  // namespace
}  // namespace zolvek::testing
