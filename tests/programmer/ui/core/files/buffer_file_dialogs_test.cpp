// The format dialog's and the save dialog's decisions, and the two File
// menu commands through a host double.
#include <gtest/gtest.h>

#include <filesystem>

#include "programmer/ui/core/files/buffer_file_commands.h"
#include "programmer/ui/core/files/load_file_format_box.h"
#include "programmer/ui/core/files/save_as_box.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"

namespace zolvek::testing {
namespace {

using platform::Icon;

// Sets a Motorola format with FF fill, a load buffer start of 0x100 and a file range of 0x10 to
// 0xFFFF. It then writes one Intel hex file, whose name holds a space, with four bytes at file
// address 0x10.
class FormatBox : public ::testing::Test {
protected:
  FormatBox() {
    files_.FileFormat = kFormatMotorola;
    files_.UnusedByteMode = kFillFF;
    files_.LoadBufferStart = 0x100;
    rig_.ops_.FileStart = 0x10;
    rig_.ops_.FileEnd = 0xFFFF;
    files_.DataFileName = rig_.folder_.Write("data file.hex", ":0400100001020304E2\n:00000001FF\n");
  }
  FileRig rig_{kLinkCom};
  DataFileSettings files_;
  // Declared after rig_ and files_ so both exist when it is built. The constructor body only runs
  // after that, yet Initial shows the body's values, so the box reads the settings when asked.
  LoadFileFormatBox box_{*rig_.loader_, files_, rig_.ops_};
};

// Addresses come back as eight upper-case hex digits. Binary is answered with the don't-care fill,
// and each format from Intel hex up to kFileFormatCount with the 00 fill. Each choice is stored at
// once, so after the loop the setting holds the last one, ASCII comma.
TEST_F(FormatBox, OpensOnTheSettingsAndAFormatChoiceSwitchesTheFill) {
  const auto f = box_.Initial();
  EXPECT_EQ(f.format, kFormatMotorola);
  EXPECT_EQ(f.fill, kFillFF);
  EXPECT_EQ(f.fileStart, "00000010");
  EXPECT_EQ(f.fileEnd, "0000FFFF");
  EXPECT_EQ(f.bufferStart, "00000100");
  EXPECT_EQ(box_.ChooseFormat(kFormatBinary), kFillDontCare);
  EXPECT_EQ(files_.FileFormat, kFormatBinary);
  for (uint32_t format = kFormatIntelHex; format < kFileFormatCount; ++format)
    EXPECT_EQ(box_.ChooseFormat(format), kFill00);
  EXPECT_EQ(files_.FileFormat, kFormatAsciiComma);
}

// The cases share one box and one settings block and run in order, so each row's expected values
// carry what earlier rows committed. Start is stored before end is checked: the first row leaves
// FileStart at 0x20 while FileEnd keeps 0xFFFF. The second commits 0 and 0xFFF and refuses buffer
// start 0x100000. Empty fields then keep 0, 0xFFF and 0x100 and still close.
TEST_F(FormatBox, OkCommitsFieldByFieldAndStaysOnAFailedCheck) {
  struct Case {
    const char* name;
    std::string start, end, bufferStart;
    bool closes;
    std::string message;
    uint32_t fileStart, fileEnd, loadStart;
  } cases[] = {
      {"end below start", "20", "1F", "0", false, "END ADDRESS ERROR", 0x20, 0xFFFF, 0x100},
      {"buffer start at the size", "0", "FFF", "100000", false, "BUFFER START ADDRESS ERROR", 0, 0xFFF, 0x100},
      {"empty fields keep their values", "", "", "", true, "", 0, 0xFFF, 0x100},
      {"good", "10", "1F", "FFFF0", true, "", 0x10, 0x1F, 0xFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig_.shown_.Clear();
    // Every row asks for Intel hex with 00 fill; the checks after OK show both are stored even
    // when OK refuses the addresses.
    LoadFileFormatBox::Fields f{kFormatIntelHex, kFill00, c.start, c.end, c.bufferStart};
    EXPECT_EQ(box_.Ok(f), c.closes);
    if (c.message.empty()) {
      EXPECT_TRUE(rig_.shown_.Shown().empty()) << rig_.shown_.LastText();
    } else {
      // A refusal shows exactly one message, captioned LOAD with the error icon.
      ASSERT_EQ(rig_.shown_.Shown().size(), 1u);
      EXPECT_EQ(rig_.shown_.Shown()[0].text, c.message);
      EXPECT_EQ(rig_.shown_.Shown()[0].caption, "LOAD");
      EXPECT_EQ(rig_.shown_.Shown()[0].icon, Icon::Error);
    }
    EXPECT_EQ(rig_.ops_.FileStart, c.fileStart);
    EXPECT_EQ(rig_.ops_.FileEnd, c.fileEnd);
    EXPECT_EQ(files_.LoadBufferStart, c.loadStart);
    EXPECT_EQ(files_.FileFormat, kFormatIntelHex);
    EXPECT_EQ(files_.UnusedByteMode, kFill00);
  }
  // The last OK loaded the file with its values: the four bytes at file
  // address 0x10 went to FFFF0 on.
  EXPECT_TRUE(box_.Loaded());
  // The file's first byte sits at file address 0x10, equal to FileStart, so it lands on the buffer
  // start itself, and the fourth byte lands at 0xFFFF3.
  EXPECT_EQ(rig_.ops_.PcBuffer[0xFFFF0], 0x01);
  EXPECT_EQ(rig_.ops_.PcBuffer[0xFFFF3], 0x04);
}

// A missing file is reported by one message, the path followed by " open error!", yet OK still
// returns true; only Loaded tells that nothing came in.
TEST_F(FormatBox, AFailedLoadStillClosesTheDialog) {
  files_.DataFileName = rig_.folder_.Path() + "gone.hex";
  EXPECT_TRUE(box_.Ok(box_.Initial()));
  EXPECT_FALSE(box_.Loaded());
  EXPECT_EQ(rig_.shown_.Texts(), std::vector<std::string>{files_.DataFileName + " open error!"});
}

// Byte i of the buffer holds i, so a saved file shows which range was written. The earlier data
// file name lets the tests see whether a refusal or a wildcard touches it.
class SaveBox : public ::testing::Test {
protected:
  SaveBox() {
    rig_.ops_.BufferStart = 0x20;
    rig_.ops_.FileEnd = 0x2F;
    for (std::size_t i = 0; i < 0x100; ++i) rig_.ops_.PcBuffer[i] = static_cast<uint8_t>(i);
    files_.DataFileName = "/earlier/data.hex";
  }
  // The path a file dialog would return: the scratch folder plus a name with a space.
  std::string Chosen() const { return rig_.folder_.Path() + "out file.bin"; }
  FileRig rig_{kLinkLpt};
  DataFileSettings files_;
};

// The chosen path is split: its name goes in the file field and its folder in the path line. Start
// comes from BufferStart and end from FileEnd, each as eight hex digits.
TEST_F(SaveBox, OpensOnTheChosenNameAndFolder) {
  SaveAsBox box(*rig_.saver_, files_, rig_.ops_, Chosen());
  const auto f = box.Initial();
  EXPECT_EQ(f.file, "out file.bin");
  EXPECT_EQ(f.start, "00000020");
  EXPECT_EQ(f.end, "0000002F");
  EXPECT_EQ(box.PathLine(), rig_.folder_.Path());
}

// A file already at the chosen path must still read "keep me" after every refusal. Wildcards warn
// with no caption; an empty name and all address faults are errors, the address faults captioned
// SAVE. Unlike the load dialog, an empty start is refused, and 0x100000 is refused both as start
// and as end.
TEST_F(SaveBox, RefusalsKeepTheDialogAndCreateNothing) {
  const std::string existing = rig_.folder_.Write("out file.bin", "keep me");
  SaveAsBox box(*rig_.saver_, files_, rig_.ops_, Chosen());
  struct Case {
    SaveAsBox::Fields typed;
    std::string message, caption;
    Icon icon;
  } cases[] = {
      {{"*.bin", "0", "F"}, "Wildcards not allowed.", "", Icon::Warning},
      {{"a?.bin", "0", "F"}, "Wildcards not allowed.", "", Icon::Warning},
      {{"", "0", "F"}, "No filename specified.", "", Icon::Error},
      {{"out file.bin", "100000", "100000"}, "START ADDRESS ERROR", "SAVE", Icon::Error},
      {{"out file.bin", "", "F"}, "START ADDRESS ERROR", "SAVE", Icon::Error},
      {{"out file.bin", "0", "100000"}, "END ADDRESS ERROR", "SAVE", Icon::Error},
      {{"out file.bin", "10", "F"}, "END ADDRESS ERROR", "SAVE", Icon::Error},
      {{"out file.bin", "10", "xyz"}, "END ADDRESS ERROR", "SAVE", Icon::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.file + " " + c.typed.start + " " + c.typed.end);
    rig_.shown_.Clear();
    const SaveAsBox::Outcome out = box.Ok(c.typed);
    EXPECT_FALSE(out.close);
    ASSERT_EQ(rig_.shown_.Shown().size(), 1u);
    EXPECT_EQ(rig_.shown_.Shown()[0].text, c.message);
    EXPECT_EQ(rig_.shown_.Shown()[0].caption, c.caption);
    EXPECT_EQ(rig_.shown_.Shown()[0].icon, c.icon);
    // Wildcards put the last data file's name back in the field.
    EXPECT_EQ(out.file.has_value(), c.icon == Icon::Warning);
    EXPECT_EQ(out.file.value_or(""), c.icon == Icon::Warning ? "/earlier/data.hex" : "");
  }
  EXPECT_EQ(ScratchFolder::Read(existing), "keep me");
  EXPECT_EQ(files_.DataFileName, "/earlier/data.hex");
  EXPECT_FALSE(box.Saved());
}

// The typed name replaces the chosen one but keeps the chosen folder, not the working directory.
// Lower-case "2f" is read as 0x2F, and the range is inclusive: 0x20 to 0x2F is 16 bytes, the first
// 0x20 and the last 0x2F, since each byte equals its index.
TEST_F(SaveBox, ATypedNameIsSavedInTheChosenFolder) {
  SaveAsBox box(*rig_.saver_, files_, rig_.ops_, Chosen());
  const SaveAsBox::Outcome out = box.Ok({"other name.bin", "20", "2f"});
  EXPECT_TRUE(out.close);
  EXPECT_TRUE(box.Saved());
  EXPECT_EQ(files_.DataFileName, rig_.folder_.Path() + "other name.bin");
  const std::string bytes = ScratchFolder::Read(files_.DataFileName);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(uint8_t(bytes[0]), 0x20);
  EXPECT_EQ(uint8_t(bytes[15]), 0x2F);
  EXPECT_FALSE(std::filesystem::exists("other name.bin"));
}

// ------------------------------------------------------------ the commands

class ScriptedHost final : public BufferFileHost {
public:
  // An empty optional acts as Cancel in the file dialog.
  std::optional<std::string> AskLoadPath() override { return loadPath; }
  std::optional<std::string> AskSavePath() override { return savePath; }
  // Counts each format dialog. With pressOk it takes the opening fields, forces Intel hex with 00
  // fill and presses OK; otherwise it returns as if cancelled.
  void LoadFileFormatBoxProc(LoadFileFormatBox& box) override {
    ++boxes;
    if (!pressOk) return;
    auto f = box.Initial();
    f.format = kFormatIntelHex;
    f.fill = kFill00;
    box.Ok(f);
  }
  void SaveAsBoxProc(SaveAsBox& box) override {
    ++boxes;
    if (pressOk) box.Ok(box.Initial());
  }
  void RepaintEditor() override { ++repaints; }
  void ShowDataFile(const std::string& name) override { titles.push_back(name); }
  // Goes up on busy and down on idle, so zero at the end means every busy cursor was turned off
  // again.
  void SetBusyCursor(bool busy) override { depth += busy ? 1 : -1; }

  std::optional<std::string> loadPath, savePath;
  bool pressOk = true;
  int boxes = 0, repaints = 0, depth = 0;
  std::vector<std::string> titles;
};

class FileCommands : public ::testing::Test {
protected:
  // Rebuilt on every call from the rig's parts and this fixture's settings, which the commands
  // then change in place.
  BufferFileParts Parts() {
    return {rig_.ops_, files_, *rig_.commands_, rig_.transfers_, *rig_.services_, rig_.progress_};
  }
  FileRig rig_{kLinkUsb};
  DataFileSettings files_;
  ScriptedHost host_;
};

// With no load path set, the first call ends in the file dialog: no format box and no title. The
// file then puts 01 02 03 04 at address 0. The Target Zone is 0 to 0xF, and the checksum 10 is
// 1+2+3+4 with the other twelve bytes zero.
TEST_F(FileCommands, LoadAsksForTheFileThenLoadsItFromTheFormatDialog) {
  LoadFileCommand(Parts(), host_);  // cancelled in the file dialog
  EXPECT_EQ(host_.boxes, 0);
  EXPECT_TRUE(host_.titles.empty());

  rig_.ops_.FileStart = 0;
  rig_.ops_.FileEnd = 0xFFFF;
  rig_.ops_.BufferStart = 0;
  rig_.ops_.BufferEnd = 0xF;
  host_.loadPath = rig_.folder_.Write("blink one.hex", ":0400000001020304F2\n:00000001FF\n");
  LoadFileCommand(Parts(), host_);
  EXPECT_EQ(files_.DataFileName, *host_.loadPath);
  EXPECT_EQ(files_.FileFormat, kFormatIntelHex);
  EXPECT_EQ(rig_.ops_.PcBuffer[3], 0x04);
  EXPECT_EQ(host_.repaints, 1);
  EXPECT_EQ(rig_.ops_.BufferChecksumValue, 10u);  // the checksum of the Target Zone, shown after
  EXPECT_EQ(host_.titles, std::vector<std::string>{"blink one.hex"});
  EXPECT_EQ(host_.depth, 0);
  EXPECT_TRUE(rig_.shown_.Shown().empty());

  // Cancel in the format dialog: nothing loaded, no repaint; the checksum
  // and the title follow all the same.
  host_.pressOk = false;
  // Byte 0 changes from 1 to 0x10, so the recomputed checksum is 0x10+2+3+4, which is 25.
  rig_.ops_.PcBuffer[0] = 0x10;
  LoadFileCommand(Parts(), host_);
  EXPECT_EQ(host_.repaints, 1);
  EXPECT_EQ(rig_.ops_.BufferChecksumValue, 25u);
  EXPECT_EQ(host_.titles.size(), 2u);
}

// First a cancel, then a save from BufferStart 0 to FileEnd 0x1FF with both ends included, which
// writes 0x200 bytes.
TEST_F(FileCommands, SaveAsksForTheFileThenSavesFromTheSaveDialog) {
  SaveFileCommand(Parts(), host_);
  EXPECT_EQ(host_.boxes, 0);
  rig_.ops_.BufferStart = 0;
  rig_.ops_.FileEnd = 0x1FF;
  host_.savePath = rig_.folder_.Path() + "saved buffer.bin";
  SaveFileCommand(Parts(), host_);
  EXPECT_EQ(host_.boxes, 1);
  EXPECT_EQ(files_.DataFileName, *host_.savePath);
  EXPECT_EQ(ScratchFolder::Read(*host_.savePath).size(), 0x200u);
  EXPECT_EQ(host_.depth, 0);
}

}  // namespace
}  // namespace zolvek::testing
