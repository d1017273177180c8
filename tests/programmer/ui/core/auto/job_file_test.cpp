// Job files on the simulated programmer: the text a save writes, every
// setting restored by a save and a load, the checks of a load in order with
// what each leaves in force, files that are not job files, long paths and
// blanks, a save that cannot be written, and a job at start-up opening the
// Auto procedure of its device's family.
#include "programmer/ui/core/auto/job_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "programmer/ui/core/auto/job_commands.h"
#include "programmer/ui/core/auto/serial_number_setup.h"
#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"
#include "tests/programmer/ui/core/files/buffer_file_writers.h"
#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {
namespace {

constexpr std::pair<uint32_t, uint32_t> k8751H{0, 0};
constexpr std::pair<uint32_t, uint32_t> kIs89C52{13, 0};  // 8 KB, table 0x40, internal buffer
constexpr std::pair<uint32_t, uint32_t> kSst89V564RD{14, 4};  // family 0x0A
constexpr std::pair<uint32_t, uint32_t> kDs89C420{6, 3};  // family 0x0D
constexpr std::pair<uint32_t, uint32_t> k89C660{2, 38};  // configKind 5

// Stands in for the user interface around the job commands. It answers every path dialog with
// `path`, records what was asked and which Auto procedures were opened, and counts the busy cursor
// so a test can act at the moment the outermost busy spell ends.
class RecordingJobHost final : public JobCommandHost {
public:
  explicit RecordingJobHost(RecordingDialogHost& panel) : panel_(panel) {}
  // A `path` of std::nullopt plays a cancelled dialog; SaveAndLoadAskForTheirFile expects both
  // commands to return 0 then.
  std::optional<std::string> AskJobPath(bool save) override {
    asked.push_back(save ? "save" : "load");
    return path;
  }
  StatusPanelSink* Panel() override { return &panel_; }
  const DriverImageSource& DriverImages() override { return images; }
  // The "auto" event also goes into the panel's own event list, so its place among the panel's
  // other events can be checked, as the start-up test does for the mapping notice.
  void RunAutoBox(AutoProcedure procedure) override {
    autos.push_back(procedure);
    panel_.events.push_back("auto");
  }
  // depth rises on each busy set and falls on each restore, and onIdle fires only when a restore
  // brings it back to zero. std::exchange clears the callback before it runs, so it fires once
  // even if it sets the cursor busy again.
  void SetBusyCursor(bool busy) override {
    depth += busy ? 1 : -1;
    if (!busy && depth == 0 && onIdle) std::exchange(onIdle, nullptr)();
  }

  std::optional<std::string> path;
  std::vector<std::string> asked;
  std::vector<AutoProcedure> autos;
  FakeDriverImages images;
  // Zero when every busy set has been matched by a restore; the save tests expect zero once a
  // write returns.
  int depth = 0;
  // Called once, the next time the cursor is restored.
  std::function<void()> onIdle;

private:
  RecordingDialogHost& panel_;
};

// Builds a simulated programmer with the IS89C52 selected, the settings the job functions read and
// write, and a scratch folder for the files. Every test starts with manufacturer 13, type 0, the
// device that JobText names.
class JobFileTest : public ::testing::Test {
public:
  JobFileTest() { rig_.Select(kIs89C52); }

  // Parts is built anew on each call from the same members, so whatever one read or write leaves
  // in them is what the next call sees.
  JobFileParts Parts() { return {rig_.ops_, files_, spare_, *rig_.commands_, transfers_, services_, rig_.progress_}; }
  // Read and Write pass on what ReadJobFile and WriteJobFile return: in these tests 1 or true on
  // success, and 0 or false on any failure.
  int Read(const std::string& path) { return ReadJobFile(Parts(), host_, path); }
  bool Write(const std::string& path) { return WriteJobFile(Parts(), host_, path); }
  std::vector<std::string> Messages() const { return rig_.host_.recorded.Texts(); }
  // Shown().at(i) throws if fewer than i + 1 messages were shown, so callers check Messages()
  // first wherever none may have been shown.
  std::string Caption(std::size_t i = 0) const { return rig_.host_.recorded.Shown().at(i).caption; }

  // A data file of 0x800 bytes, as Intel HEX, in a folder with a blank.
  std::string DataFile(const std::string& name = "data file.hex") {
    BufferImage image;
    // Byte values are a * 7 + 3 cut to 8 bits: address 0 holds 3, 0x10 holds 0x73, and 0x7FF holds
    // 0xFC (14332 mod 256). A byte found in the buffer therefore tells which file address it came
    // from.
    for (uint32_t a = 0; a < 0x800; ++a) image[a] = static_cast<uint8_t>(a * 7 + 3);
    return folder_.Write(name, WriteIntelHex(image));
  }
  // The text of a job for the device, naming the data file, with the lines
  // replaced that `edit` names (1-based).
  std::string JobText(const std::string& dataFile, const std::map<int, std::string>& edit = {}) {
    // The 28 lines in job order: manufacturer, type, data file, format and unused-byte mode; then
    // in hex the file start, file end, load start, device start, device end, buffer start and Auto
    // steps; then byte select, program options, lock selection, two further values, four decimal
    // configuration bytes, the table name or "None", and the serial enable, length, decimal flag,
    // byte order, 8-digit hex address and text.
    std::vector<std::string> lines = {"13",   "0", dataFile, "1",   "2",    "0",        "7FF",
                                      "0",    "0", "1FFF",   "0",   "FFFF", "1",        "3",
                                      "7",    "1", "7",      "255", "255",  "255",      "255",
                                      "None", "0", "8",      "0",   "0",    "00000000", "0000000000000000"};
    // Keys are 1-based line numbers; at() throws for any key outside 1 to 28 rather than growing
    // the job.
    for (const auto& [n, text] : edit) lines.at(static_cast<std::size_t>(n - 1)) = text;
    std::string t;
    // Every line, the last one included, ends in "\n".
    for (const std::string& l : lines) t += l + "\n";
    return t;
  }

  // Members initialise in declaration order, so rig_ must come first: transfers_, services_ and
  // host_ are all built from its commands, ops and host.
  DialogRig rig_{kLinkCom};
  BufferTransfers transfers_{*rig_.commands_};
  BufferServices services_{*rig_.commands_, rig_.ops_, &rig_.host_};
  DataFileSettings files_;
  JobSpareWords spare_;
  RecordingJobHost host_{rig_.host_};
  ScratchFolder folder_;
};

// Addresses and Auto steps are written in hex without leading zeros (0x100 as "100"), the
// configuration bytes in decimal (0xFC as "252", 0x12 as "18"), and the serial address padded to
// eight hex digits (0x3A as "0000003A").
TEST_F(JobFileTest, ASaveWritesTwentyEightLines) {
  OpsState& ops = rig_.ops_;
  files_.DataFileName = folder_.Path() + "my data.hex";
  files_.FileFormat = 1;
  files_.UnusedByteMode = 2;
  files_.LoadBufferStart = 0x10;
  ops.FileStart = 0x100;
  ops.FileEnd = 0x1FFF;
  ops.DeviceStart = 0x20;
  ops.DeviceEnd = 0x1ABC;
  ops.BufferStart = 0xA0;
  ops.AutoSteps = 0x7BF;
  ops.ByteSelect = 1;
  ops.ProgramOptions = 3;
  ops.LockSelection = 7;
  ops.ConfigBytes = {0, 0xFC, 0x12, 0xFF};
  ops.SerialNumberSettings.enable = 1;
  ops.SerialNumberSettings.length = 3;
  ops.SerialNumberSettings.decimal = 1;
  ops.SerialNumberSettings.byteOrder = 1;
  ops.SerialNumberSettings.deviceAddress = 0x3A;
  ops.SerialNumberSettings.text = "001234";
  const std::string path = folder_.Path() + "job.cfg";
  ASSERT_TRUE(Write(path));
  EXPECT_EQ(ScratchFolder::Read(path), "13\n0\n" + folder_.Path() +
                                           "my data.hex\n1\n2\n100\n1FFF\n10\n20\n1ABC\nA0\n7BF\n1\n"
                                           "3\n7\n1\n7\n0\n252\n18\n255\n"
                                           "None\n"
                                           "1\n3\n1\n1\n0000003A\n001234\n");
  EXPECT_EQ(files_.DataFileName, folder_.Path() + "my data.hex") << "the name keeps its blank";
  EXPECT_EQ(host_.depth, 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(JobFileTest, ASavedJobRestoresEverySetting) {
  OpsState& ops = rig_.ops_;
  const std::string data = DataFile();
  // A 0x20-byte table, shorter than the 0x41 table bytes compared below.
  const std::string table = folder_.Write("table file.bin", std::vector<uint8_t>(0x20, 0x5A));
  files_.DataFileName = data;
  files_.FileFormat = 1;
  files_.UnusedByteMode = 2;
  files_.LoadBufferStart = 0x1000;
  files_.EncrFileName = table;
  ops.FileStart = 0x10;
  ops.FileEnd = 0x7FF;
  ops.DeviceStart = 0x100;
  ops.DeviceEnd = 0x1EFF;
  ops.BufferStart = 0x3000;
  ops.BufferEnd = 0x4DFF;
  ops.AutoSteps = 0x0123;
  ops.ByteSelect = 2;
  ops.ProgramOptions = 1;
  ops.LockSelection = 5;
  spare_ = {0x1234, 0xBEEF};
  ops.ConfigBytes = {1, 2, 3, 4};
  SerialNumberRecord& s = ops.SerialNumberSettings;
  s.enable = 1;
  s.decimal = 1;
  s.byteOrder = 1;
  // The setup must succeed before the fields are read, since the saved serial length, buffer
  // address, text and bytes below come from it.
  ASSERT_TRUE(CompleteSerialSettings(ops, {3, 0x180, "1234"}));

  struct Field {
    const char* name;
    std::function<std::string()> value;
  };
  // Gives std::to_string's decimal text; each comparison needs only equal text for equal values.
  auto hex = [](uint32_t v) { return std::to_string(v); };
  // Each field reads its setting through a reference when called, so calling value() again after
  // the load reads the restored state, not a copy.
  const std::vector<Field> fields = {
      {"SelectedMfr", [&] { return hex(ops.SelectedMfr); }},
      {"SelectedType", [&] { return hex(ops.SelectedType[13]); }},
      {"DataFileName", [&] { return files_.DataFileName; }},
      {"FileFormat", [&] { return hex(files_.FileFormat); }},
      {"UnusedByteMode", [&] { return hex(files_.UnusedByteMode); }},
      {"FileStart", [&] { return hex(ops.FileStart); }},
      {"FileEnd", [&] { return hex(ops.FileEnd); }},
      {"LoadBufferStart", [&] { return hex(files_.LoadBufferStart); }},
      {"DeviceStart", [&] { return hex(ops.DeviceStart); }},
      {"DeviceEnd", [&] { return hex(ops.DeviceEnd); }},
      {"BufferStart", [&] { return hex(ops.BufferStart); }},
      {"BufferEnd", [&] { return hex(ops.BufferEnd); }},
      {"AutoSteps", [&] { return hex(ops.AutoSteps); }},
      {"ByteSelect", [&] { return hex(ops.ByteSelect); }},
      {"ProgramOptions", [&] { return hex(ops.ProgramOptions); }},
      {"LockSelection", [&] { return hex(ops.LockSelection); }},
      {"JobSpareWord1", [&] { return hex(spare_.JobSpareWord1); }},
      {"JobSpareWord2", [&] { return hex(spare_.JobSpareWord2); }},
      {"ConfigBytes", [&] { return Hex(std::vector<uint8_t>(ops.ConfigBytes.begin(), ops.ConfigBytes.end())); }},
      {"EncrFileName", [&] { return files_.EncrFileName; }},
      {"EncrBuffer", [&] { return Hex(std::vector<uint8_t>(ops.EncrBuffer.begin(), ops.EncrBuffer.begin() + 0x41)); }},
      {"serial enable", [&] { return hex(s.enable); }},
      {"serial length", [&] { return hex(s.length); }},
      {"serial decimal", [&] { return hex(s.decimal); }},
      {"serial byte order", [&] { return hex(s.byteOrder); }},
      {"serial device address", [&] { return hex(s.deviceAddress); }},
      {"serial buffer address", [&] { return hex(s.bufferAddress); }},
      {"serial text", [&] { return s.text; }},
      {"serial bytes", [&] { return Hex(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 3)); }},
  };
  // The table as it will be read back: the file's bytes, the rest 0xFF.
  std::fill(ops.EncrBuffer.begin(), ops.EncrBuffer.end(), 0xFF);
  // Of the 0x41 bytes compared, the first 0x20 now match the table file and the remaining 0x21 are
  // 0xFF.
  std::fill(ops.EncrBuffer.begin(), ops.EncrBuffer.begin() + 0x20, 0x5A);
  std::vector<std::string> saved;
  // SelectedType[13] is read for manufacturer 13, the one in force here.
  for (const Field& f : fields) saved.push_back(f.value());

  const std::string path = folder_.Path() + "a job.cfg";
  ASSERT_TRUE(Write(path));
  // Everything else in force before the load.
  rig_.Select(k8751H);
  files_ = {};
  spare_ = {};
  ops.ConfigBytes = {0xFF, 0xFF, 0xFF, 0xFF};
  ops.EncrBuffer.fill(0);
  s = {};
  // With the buffer zeroed, any data bytes found after the load must have come from the load.
  rig_.InternalBuffer().assign(rig_.InternalBuffer().size(), 0);

  // Printing the messages on failure shows which check of the load stopped it.
  ASSERT_EQ(Read(path), 1) << ::testing::PrintToString(Messages());
  EXPECT_TRUE(Messages().empty());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].value(), saved[i]) << fields[i].name;
  // The data file is in the buffer: file address 0x10 at 0x1000.
  EXPECT_EQ(rig_.InternalBuffer()[0x1000], static_cast<uint8_t>(0x10 * 7 + 3));
  // File end 0x7FF lands at 0x1000 + (0x7FF - 0x10) = 0x17EF, which holds 0xFC.
  EXPECT_EQ(rig_.InternalBuffer()[0x17EF], static_cast<uint8_t>(0x7FF * 7 + 3));
  // The panel shows the device and the ranges in six digits.
  EXPECT_EQ(rig_.host_.fields[PanelField::Type], "IS89C52");
  EXPECT_EQ(rig_.host_.fields[PanelField::DeviceStart], "000100");
  // 0x4DFF is 0x3000 + (0x1EFF - 0x100): the buffer end matches the buffer start plus the length
  // of the device range.
  EXPECT_EQ(rig_.host_.fields[PanelField::BufferEnd], "004DFF");
}

TEST_F(JobFileTest, AnEmptyLineOrANameWithBlanksShiftsNothing) {
  // No data file was loaded when this job was saved: line 3 is empty.
  const std::string job = folder_.Write("no data.cfg", JobText(""));
  EXPECT_EQ(Read(job), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Load File Error !"});
  EXPECT_EQ(Caption(), "LOAD FILE");
  EXPECT_EQ(files_.DataFileName, "");
  EXPECT_EQ(rig_.ops_.SelectedMfr, 13u) << "the device before the failed step stays selected";

  rig_.host_.recorded.Clear();
  // Runs of blanks and a blank before the extension are kept, since the whole line is the name.
  const std::string data = DataFile("a  name with   blanks .hex");
  EXPECT_EQ(Read(folder_.Write("blanks.cfg", JobText(data))), 1) << ::testing::PrintToString(Messages());
  EXPECT_EQ(files_.DataFileName, data);
}

TEST_F(JobFileTest, LinesEndedByCarriageReturnsReadAsWell) {
  std::string text = JobText(DataFile());
  std::string crlf;
  // Turns every "\n" into "\r\n"; the read must still return 1.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(Read(folder_.Write("dos.cfg", crlf)), 1) << ::testing::PrintToString(Messages());
}

TEST_F(JobFileTest, LongPathsReadWhole) {
  std::string dir = folder_.Path();
  // Each level adds 60 letters, a blank and "x/", 63 characters in all, so six levels add 378
  // characters to both the data path and the table path.
  for (int i = 0; i < 6; ++i) {
    dir += std::string(60, static_cast<char>('a' + i)) + " x/";
    std::filesystem::create_directory(dir);
  }
  const std::string data = dir + "data.hex";
  std::filesystem::copy_file(DataFile(), data);
  const std::string table = dir + "table.bin";
  std::ofstream(table, std::ios::binary) << std::string(0x40, '\x11');
  const std::string text = JobText(data, {{22, table}});
  // With both paths this long the job is over 512 bytes; the assertion keeps the test covering a
  // job of at least that size.
  ASSERT_GT(text.size(), 512u);
  EXPECT_EQ(Read(folder_.Write("long.cfg", text)), 1) << ::testing::PrintToString(Messages());
  EXPECT_EQ(files_.DataFileName, data);
  EXPECT_EQ(files_.EncrFileName, table);
  // Index 0x3F holds the last of the table's 0x40 bytes, which shows the whole long table name was
  // used.
  EXPECT_EQ(rig_.ops_.EncrBuffer[0x3F], 0x11);
}

TEST_F(JobFileTest, ChecksInOrderKeepWhatWasSetBefore) {
  struct Case {
    const char* what;
    std::map<int, std::string> edit;
    const char* message;
    const char* caption;
    std::function<void(JobFileTest&)> after;
  };
  // Each case edits a valid job so that one check fails, in the order the lines are read. The read
  // must return 0 with exactly that message and caption, and `after` checks what the earlier steps
  // left in force. Device end 0x2000 is one past the 8 KB device, and buffer start 0x1E001 puts
  // the range's end at 0x1E001 + 0x1FFF = 0x20000, the load start that is itself refused.
  const Case cases[] = {
      {"manufacturer 32",
       {{1, "32"}},
       "Mfr Number Error !",
       "Warnning",
       [](JobFileTest& t) {
         // Manufacturer 32 is refused, so the 8751H from the loop's reset stays selected and the
         // data file name stays empty.
         EXPECT_EQ(t.rig_.ops_.SelectedMfr, 0u);
         EXPECT_EQ(t.rig_.ops_.AutoSteps, 0xFFFFu);
         EXPECT_EQ(t.rig_.ops_.ProgramOptions, 3u);
         EXPECT_EQ(t.rig_.ops_.LockSelection, 1u) << "nothing else changes";
         EXPECT_EQ(t.files_.DataFileName, "");
       }},
      {"a negative manufacturer", {{1, "-1"}}, "Mfr Number Error !", "Warnning", {}},
      {"a type the manufacturer does not have", {{2, "999"}}, "Type Number Error !", "Warnning", {}},
      {"a data file that is gone",
       {{3, "/nonexistent/data.hex"}},
       "Load File Error !",
       "LOAD FILE",
       [](JobFileTest& t) {
         EXPECT_EQ(t.rig_.ops_.SelectedMfr, 13u);
         EXPECT_EQ(t.rig_.ops_.AutoSteps, 0xFFFFu);
       }},
      {"format 8",
       {{4, "8"}},
       "File Format Select Error !",
       "LOAD FILE",
       [](JobFileTest& t) { EXPECT_EQ(t.rig_.ops_.AutoSteps, 0xFFFFu) << "the option words are in"; }},
      {"fill mode 3", {{5, "3"}}, "Unused Byte Select Error !", "LOAD FILE", {}},
      {"file end below file start", {{6, "800"}, {7, "7FF"}}, "END ADDRESS ERROR", "LOAD FILE", {}},
      {"load start at the buffer's size", {{8, "20000"}}, "BUFFER START ADDRESS ERROR", "LOAD FILE", {}},
      {"device end beyond the device",
       {{10, "2000"}},
       "Device end out of range",
       "TARGET ZONE",
       [](JobFileTest& t) {
         EXPECT_EQ(t.files_.FileFormat, 1u) << "the load settings are in";
         // 0x2000 is one past the last address of the 8 KB device; DeviceEnd keeps 0x1FFF, not the
         // refused value.
         EXPECT_EQ(t.rig_.ops_.DeviceEnd, 0x1FFFu);
       }},
      {"device start above its end", {{9, "1000"}, {10, "FFF"}}, "Device start out of range", "TARGET ZONE", {}},
      {"buffer start too near the buffer's end", {{11, "1E001"}}, "Buffer start out of range", "TARGET ZONE", {}},
      {"a table file that is gone",
       {{22, "/nonexistent/table.bin"}},
       "/nonexistent/table.bin open error!",
       "",
       [](JobFileTest& t) { EXPECT_EQ(t.rig_.InternalBuffer()[0], 3) << "the data file is loaded"; }},
      {"serial length 9",
       {{23, "1"}, {24, "9"}},
       "Input Serial Number Length Error",
       "Serial Number Error",
       [](JobFileTest& t) { EXPECT_EQ(t.rig_.ops_.SerialNumberSettings.enable, 0u); }},
      {"a serial text beyond its range",
       {{23, "1"}, {24, "1"}, {28, "100"}},
       "Out of Serial Number Range",
       "Serial Number Error",
       {}},
      {"a serial text longer than sixteen digits",
       {{23, "1"}, {28, "00000000000000001"}},
       "Out of Serial Number Range",
       "Serial Number Error",
       {}},
      {"a serial address outside the buffer",
       {{23, "1"}, {27, "0001FFFF"}},
       "S/N start address out of buffer range",
       "Serial Number Error",
       {}},
  };
  // Each case starts from the same state: the 8751H selected, empty load settings, LockSelection 1
  // and no recorded messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.Select(k8751H);
    files_ = {};
    rig_.ops_.LockSelection = 1;
    rig_.host_.recorded.Clear();
    EXPECT_EQ(Read(folder_.Write("case.cfg", JobText(DataFile(), c.edit))), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    // Caption() would throw on an empty list; the check above already reports a missing message.
    if (!Messages().empty()) {
      EXPECT_EQ(Caption(), c.caption);
    }
    if (c.after) c.after(*this);
  }
}

// The configuration registers and the table go to the programmer after the
// data file is loaded; a send it does not take ends the read with its
// message, and no Auto dialog opens on what the programmer held before.
TEST_F(JobFileTest, ARegisterOrTableSendThatFailsEndsTheRead) {
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> device;
    bool table;
    const char* message;
  };
  // The 89C660 has configuration registers to send and no table ("None"), while the IS89C52 gets
  // the 0x40-byte table, so each case reaches a different send.
  const Case cases[] = {
      {"the configuration registers", k89C660, false, "Config Register Error !"},
      {"the encryption table", kIs89C52, true, "Encryption Table Error !"},
  };
  const std::string table = folder_.Write("table.bin", std::vector<uint8_t>(0x40, 0x11));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Faults and silence from the previous case are cleared before this one starts.
    rig_.prog_->ClearFaults();
    rig_.Engine([](sim::programmer::Engine& e) { e.ClearSilence(); });
    rig_.Select(k8751H);
    host_.autos.clear();
    const std::string job = folder_.Write("send.cfg", JobText(DataFile(), {{1, std::to_string(c.device.first)},
                                                                           {2, std::to_string(c.device.second)},
                                                                           {22, c.table ? table : "None"}}));
    // The programmer falls silent once the data file is in its buffer.
    host_.onIdle = [&] { rig_.prog_->AddFault(*sim::programmer::ParseFaultSpec("*:silent", nullptr)); };
    // onIdle runs when the busy cursor first comes back to rest, and it adds the silent fault
    // then, so the send that follows gets no answer. RunJobFile reports that with false and opens
    // no Auto procedure.
    EXPECT_FALSE(RunJobFile(Parts(), host_, job));
    EXPECT_TRUE(host_.autos.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    if (!Messages().empty()) {
      EXPECT_EQ(Caption(), "PROGRAMMER");
      EXPECT_EQ(rig_.host_.recorded.Shown()[0].icon, platform::Icon::Error);
    }
    EXPECT_EQ(rig_.ops_.SelectedMfr, c.device.first) << "what the steps before set stays";
    EXPECT_EQ(rig_.InternalBuffer()[0], 3) << "the data file is loaded";
  }
}

// Lines 25 and 26 each go back into their own setting.
TEST_F(JobFileTest, TheSerialDecimalAndByteOrderFlagsComeBackApart) {
  for (const auto& [decimal, byteOrder] : {std::pair<uint32_t, uint32_t>{1, 0}, {0, 1}}) {
    SCOPED_TRACE(std::to_string(decimal) + " " + std::to_string(byteOrder));
    const std::string job = folder_.Write(
        "flags.cfg", JobText(DataFile(), {{25, std::to_string(decimal)}, {26, std::to_string(byteOrder)}}));
    ASSERT_EQ(Read(job), 1) << ::testing::PrintToString(Messages());
    EXPECT_EQ(rig_.ops_.SerialNumberSettings.decimal, decimal);
    EXPECT_EQ(rig_.ops_.SerialNumberSettings.byteOrder, byteOrder);
  }
}

std::string FirstLines(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

TEST_F(JobFileTest, AFileThatIsNotAJobChangesNothing) {
  const std::string good = JobText(DataFile());
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"an empty file", "", 1},
      {"a text file", "hello\n", 1},
      {"cut after line 20", FirstLines(good, 20), 21},
      {"a number past 32 bits", JobText(DataFile(), {{9, "100000000"}}), 9},
      {"a letter in a decimal value", JobText(DataFile(), {{18, "2X"}}), 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.host_.recorded.Clear();
    rig_.ops_.AutoSteps = 0x1234;
    const std::string path = folder_.Write("bad.cfg", c.text);
    EXPECT_EQ(Read(path), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{path + " is not a job file: line " + std::to_string(c.line) +
                                                   " cannot be read."});
    EXPECT_EQ(rig_.ops_.AutoSteps, 0x1234u);
  }
  rig_.host_.recorded.Clear();
  // A job file that does not exist gives the open error, not the not-a-job message.
  EXPECT_EQ(Read(folder_.Path() + "missing.cfg"), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{folder_.Path() + "missing.cfg open error!"});
}

// A message names a file exactly as it is called, '%' signs and all.
TEST_F(JobFileTest, AFileNameIsShownAsItIs) {
  // The names carry printf-style conversions, and both messages must show them unchanged.
  const std::string job = folder_.Write("job %d %s.cfg", "hello\n");
  EXPECT_EQ(Read(job), 0);
  const std::string table = folder_.Path() + "table %d %s.bin";
  // There is no Clear between the two reads, so both messages are in the list, in order.
  EXPECT_EQ(Read(folder_.Write("table.cfg", JobText(DataFile(), {{22, table}}))), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{job + " is not a job file: line 1 cannot be read.",
                                                  table + " open error!"}));
}

// Kept at file scope so the SIGALRM handler, a captureless lambda, can set it; it is atomic
// because a signal handler writes it.
std::atomic<bool> alarmRang{false};

// A named pipe, as the job, its data file or its table, is refused at once:
// nothing waits for a writer that may never come.
TEST_F(JobFileTest, ANamedPipeIsRefusedWithoutWaiting) {
  const std::string pipe = folder_.Path() + "pipe";
  // The pipe has no writer at any time during the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string job;
    std::vector<std::string> messages;
  };
  // A data file that is a pipe gives two messages, its open error and then the load error; a job
  // or table that is a pipe gives only the open error.
  const Case cases[] = {
      {"the job", pipe, {pipe + " open error!"}},
      {"the data file", folder_.Write("data.cfg", JobText(pipe)), {pipe + " open error!", "Load File Error !"}},
      {"the table", folder_.Write("table.cfg", JobText(DataFile(), {{22, pipe}})), {pipe + " open error!"}},
  };
  // An open that waits for a writer after all is ended by the alarm, which
  // the test then reports.
  struct sigaction ring = {};
  struct sigaction before = {};
  // A captureless lambda converts to the plain function pointer that sa_handler takes.
  ring.sa_handler = [](int) { alarmRang = true; };
  // The previous action is kept in `before` and put back after the loop.
  ASSERT_EQ(::sigaction(SIGALRM, &ring, &before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig_.host_.recorded.Clear();
    alarmRang = false;
    ::alarm(1);
    // alarm(1) just before this arms a one-second timer, and alarm(0) just after cancels it so it
    // cannot ring during the later checks.
    EXPECT_EQ(Read(c.job), 0);
    ::alarm(0);
    EXPECT_FALSE(alarmRang) << "the read waited on the pipe";
    EXPECT_EQ(Messages(), c.messages);
  }
  ::sigaction(SIGALRM, &before, nullptr);
}

TEST_F(JobFileTest, AShortTableFileLeavesTheRestErased) {
  // A table of only three bytes.
  const std::string table = folder_.Write("short.bin", std::vector<uint8_t>{1, 2, 3});
  ASSERT_EQ(Read(folder_.Write("t.cfg", JobText(DataFile(), {{22, table}}))), 1);
  // The bytes after the file's three stay 0xFF, up to index 0x3F.
  EXPECT_EQ(Hex(std::vector<uint8_t>(rig_.ops_.EncrBuffer.begin(), rig_.ops_.EncrBuffer.begin() + 5)),
            "01 02 03 FF FF");
  EXPECT_EQ(rig_.ops_.EncrBuffer[0x3F], 0xFF);
}

TEST_F(JobFileTest, ASaveThatCannotBeWrittenKeepsWhatWasThere) {
  files_.DataFileName = "/tmp/x.hex";
  // The folder does not exist, so the write fails with a message naming the path.
  EXPECT_FALSE(Write("/nonexistent/dir/job.cfg"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot write to /nonexistent/dir/job.cfg."});

  const std::string existing = folder_.Write("old.cfg", "the old job\n");
  rig_.host_.recorded.Clear();
  files_.DataFileName = "a\nname";
  // A line break in the name would split its line and shift every line after it, so the save is
  // refused and the existing file keeps its text.
  EXPECT_FALSE(Write(existing));
  EXPECT_EQ(Messages(), std::vector<std::string>{"A file name with a line break cannot be stored in a job file."});
  EXPECT_EQ(ScratchFolder::Read(existing), "the old job\n");

  files_.DataFileName = "/tmp/x.hex";
  EXPECT_TRUE(Write(existing));
  // The first 14 characters cover the first two lines and the start of the data file name.
  EXPECT_EQ(ScratchFolder::Read(existing).substr(0, 14), "13\n0\n/tmp/x.he");
  // The folder holds only old.cfg, so the writes left no other file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1)
      << "no file is left beside the job";
  EXPECT_EQ(host_.depth, 0);
}

TEST_F(JobFileTest, SaveAndLoadAskForTheirFile) {
  // std::nullopt plays a cancelled dialog: both commands return 0 but still record that they
  // asked.
  host_.path = std::nullopt;
  EXPECT_EQ(SaveJobFile(Parts(), host_), 0);
  EXPECT_EQ(LoadJobFile(Parts(), host_), 0);
  EXPECT_EQ(host_.asked, (std::vector<std::string>{"save", "load"}));
  host_.path = folder_.Path() + "asked.cfg";
  files_.DataFileName = DataFile();
  files_.FileFormat = 1;
  // The save writes asked.cfg, and the load reads it back, data file included.
  EXPECT_EQ(SaveJobFile(Parts(), host_), 1);
  EXPECT_EQ(LoadJobFile(Parts(), host_), 1) << ::testing::PrintToString(Messages());
}

TEST_F(JobFileTest, AJobAtStartUpOpensTheAutoProcedureOfItsFamily) {
  struct Case {
    std::pair<uint32_t, uint32_t> device;
    AutoProcedure procedure;
  };
  // The IS89C52 and the 89C660 open General, family 0x0A opens Block, and family 0x0D opens
  // Config.
  for (const Case& c : {Case{kIs89C52, AutoProcedure::General}, Case{kSst89V564RD, AutoProcedure::Block},
                        Case{kDs89C420, AutoProcedure::Config}, Case{k89C660, AutoProcedure::General}}) {
    host_.autos.clear();
    const std::string job = folder_.Write(
        "start.cfg", JobText(DataFile(), {{1, std::to_string(c.device.first)}, {2, std::to_string(c.device.second)}}));
    EXPECT_TRUE(RunJobFile(Parts(), host_, job)) << ::testing::PrintToString(Messages());
    EXPECT_EQ(host_.autos, std::vector<AutoProcedure>{c.procedure});
  }
  // The mapping notice comes before the dialog (family 0x0A has one).
  rig_.host_.events.clear();
  host_.autos.clear();
  const std::string job = folder_.Write("block.cfg", JobText(DataFile(), {{1, "14"}, {2, "4"}}));
  EXPECT_TRUE(RunJobFile(Parts(), host_, job));
  // At gives the event's index, or a negative value if the event is absent.
  const int autoAt = rig_.host_.At("auto");
  ASSERT_GE(autoAt, 0);
  bool boxBefore = false;
  // rfind(prefix, 0) == 0 tests whether an event starts with "box ".
  for (int i = 0; i < autoAt; ++i) boxBefore |= rig_.host_.events[static_cast<std::size_t>(i)].rfind("box ", 0) == 0;
  EXPECT_TRUE(boxBefore);

  host_.autos.clear();
  // A job file that does not exist opens no Auto dialog.
  EXPECT_FALSE(RunJobFile(Parts(), host_, folder_.Path() + "none.cfg"));
  EXPECT_TRUE(host_.autos.empty());
  // RunAskedJob asks for the path and runs that job: block.cfg, the SST device of family 0x0A.
  host_.path = job;
  EXPECT_TRUE(RunAskedJob(Parts(), host_));
  EXPECT_EQ(host_.autos, std::vector<AutoProcedure>{AutoProcedure::Block});
}

TEST_F(JobFileTest, TheCommandLineNamesAJobBesideTheProgramOrAnywhere) {
  // A relative name is joined to the program's folder, with subfolders and blanks kept; an
  // absolute name is returned as it is.
  EXPECT_EQ(JobPathOf("/opt/zolvek/", "job.cfg"), "/opt/zolvek/job.cfg");
  EXPECT_EQ(JobPathOf("/opt/zolvek/", "jobs/a b.cfg"), "/opt/zolvek/jobs/a b.cfg");
  EXPECT_EQ(JobPathOf("/opt/zolvek/", "/home/me/a job.cfg"), "/home/me/a job.cfg");
}

}  // namespace
}  // namespace zolvek::testing
