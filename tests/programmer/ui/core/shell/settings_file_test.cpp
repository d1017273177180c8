// The settings file: what each file gives, what is written, and where it lives.
#include <gtest/gtest.h>

#include <fstream>

#include "programmer/ui/core/shell/settings_file.h"
#include "programmer/ui/core/shell/start_up.h"
#include "tests/support/scratch_dir.h"

namespace zolvek::testing {
namespace {

// The seven values in the order of the file's lines, as the file written in the round-trip test
// shows.
struct Settings {
  int32_t com, mfr, type, baud, link, lpt, job;
  bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "{" << s.com << "," << s.mfr << "," << s.type << "," << s.baud << "," << s.link << "," << s.lpt << ","
            << s.job << "}";
}

struct ReadCase {
  const char* name;
  std::string text;
  Settings expected;
};

// Parses the text and applies it to fresh states, so any value the text leaves out shows its
// default. The type is read for whichever manufacturer was chosen. usbUnavailable is set first
// because applying the link kind depends on it.
Settings Read(const std::string& text, int32_t usbUnavailable = 0) {
  LinkState link;
  link.UsbUnavailable = usbUnavailable;
  OpsState ops;
  ShellState shell;
  ApplySettings(ParseSettings(text), link, ops, shell);
  return {link.ComIndex, static_cast<int32_t>(ops.SelectedMfr), static_cast<int32_t>(ops.SelectedType[ops.SelectedMfr]),
          link.BaudIndex, link.LinkKind, link.LptNumber, shell.JobEnabled};
}

// The defaults: COM4, the first device, 115200, LPT1, job function off.
constexpr Settings kDefaults{3, 0, 0, 0, 1, 1, 0};

TEST(SettingsFile, EachFileGivesWhatItHoldsAndDefaultsForTheRest) {
  // A rate index that fails its check drops the whole file to defaults. Any other unreadable or
  // out-of-range line falls back only to its own default, and the rest are kept: xyz as the COM
  // line gives 3, and zz as the manufacturer gives 0. Each line gives its leading number, prefixed
  // hex included, and link kind 7 passes unchecked.
  const ReadCase cases[] = {
      {"empty", "", kDefaults},
      {"complete", "1\n2\n12\n4\n0\n2\n1\n", {1, 2, 12, 4, 0, 2, 1}},
      {"two lines: COM3 and manufacturer 5, its first type", "2\n5\n", {2, 5, 0, 0, 1, 1, 0}},
      {"rate index 6 fails its check", "3\n0\n0\n6\n1\n1\n0\n", kDefaults},
      {"link kind 7 is taken as read", "3\n0\n0\n0\n7\n1\n0\n", {3, 0, 0, 0, 7, 1, 0}},
      {"a COM index past the ports", "4\n1\n0\n0\n0\n1\n0\n", {3, 1, 0, 0, 0, 1, 0}},
      {"a negative manufacturer", "0\n-1\n0\n1\n0\n1\n0\n", {0, 0, 0, 1, 0, 1, 0}},
      {"a type past the manufacturer's list", "0\n0\n9999\n1\n0\n1\n0\n", {0, 0, 0, 1, 0, 1, 0}},
      {"garbage in the middle loses only its line", "2\nzz\n0\n3\n0\n2\n1\n", {2, 0, 0, 3, 0, 2, 1}},
      {"garbage first still gives the rest", "xyz\n5\n1\n2\n0\n1\n0\n", {3, 5, 1, 2, 0, 1, 0}},
      {"text after a number on its line", "1 port\n2 mfr\n0\n1\n0\n1\n1 on\n", {1, 2, 0, 1, 0, 1, 1}},
      {"a number too large to hold", "0\n0\n0\n0\n99999999999999999999\n1\n0\n", {0, 0, 0, 0, 1, 1, 0}},
      {"carriage returns", "1\r\n2\r\n0\r\n1\r\n0\r\n2\r\n0\r\n", {1, 2, 0, 1, 0, 2, 0}},
      {"lines past the seventh are not read", "1\n2\n0\n1\n0\n2\n1\n7\n7\n7\n", {1, 2, 0, 1, 0, 2, 1}},
      {"hex with its prefix", "0x2\n0\n0\n0\n1\n1\n0\n", {2, 0, 0, 0, 1, 1, 0}},
      {"no line end at the end", "1\n2\n0\n1\n0\n2\n1", {1, 2, 0, 1, 0, 2, 1}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(Read(c.text), c.expected) << c.name;
}

// Link kind 2 read while the library is unavailable becomes LPT; with the library available it
// stays USB.
TEST(SettingsFile, AUsbLinkWithoutTheLibraryBecomesLpt) {
  EXPECT_EQ(Read("3\n0\n0\n0\n2\n1\n0\n", 1).link, kLinkLpt);
  EXPECT_EQ(Read("3\n0\n0\n0\n2\n1\n0\n", 0).link, kLinkUsb);
}

// Eleven bytes of lines plus 130 spaces put the seventh line past byte 128. So the job line is not
// read and stays 0, while the LPT line's 2 is still read.
TEST(SettingsFile, OnlyTheFirst128BytesAreRead) {
  vx930::testing::ScratchDir dir("zolvek_settings");
  ShellState shell;
  shell.SettingsFile = (dir / "Zolvek.DAT").string();
  // Six lines padded so that the seventh starts past byte 128.
  std::string text = "1\n2\n0\n1\n0\n2" + std::string(130, ' ') + "\n1\n";
  // Written in binary so that the bytes and their offsets are exactly as counted.
  std::ofstream(shell.SettingsFile, std::ios::binary) << text;
  LinkState link;
  OpsState ops;
  ReadSettingsFile(link, ops, shell);
  EXPECT_EQ(link.LptNumber, 2);
  EXPECT_EQ(shell.JobEnabled, 0);
}

// Each value is written on its own line in the Settings order, and the last line also ends with a
// line end.
TEST(SettingsFile, WritesSevenLinesAndReadsThemBack) {
  vx930::testing::ScratchDir dir("zolvek_settings");
  LinkState link;
  OpsState ops;
  ShellState shell;
  shell.SettingsFile = (dir / "Zolvek.DAT").string();
  link.ComIndex = 3;
  ops.SelectedMfr = 3;
  ops.SelectedType[3] = 12;
  link.BaudIndex = 1;
  link.LinkKind = kLinkLpt;
  link.LptNumber = 2;
  shell.JobEnabled = 0;
  ASSERT_TRUE(WriteSettingsFile(link, ops, shell));
  std::ifstream in(shell.SettingsFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "3\n3\n12\n1\n1\n2\n0\n");

  // Read back, with a manufacturer that has a thirteenth type.
  ops.SelectedMfr = 2;
  // Type 12 survives the read-back because it is checked against manufacturer 2's list. shell2
  // copies the settings file's path.
  ops.SelectedType[2] = 12;
  ASSERT_TRUE(WriteSettingsFile(link, ops, shell));
  LinkState link2;
  OpsState ops2;
  ShellState shell2 = shell;
  ReadSettingsFile(link2, ops2, shell2);
  EXPECT_EQ(ops2.SelectedMfr, 2u);
  EXPECT_EQ(ops2.SelectedType[2], 12u);
  EXPECT_EQ(link2.LptNumber, 2);
}

// Reading a missing file leaves ComIndex at 1, and writing into a directory that does not exist
// returns false.
TEST(SettingsFile, AMissingFileChangesNothingAndAFailedWriteIsSilent) {
  LinkState link;
  link.ComIndex = 1;
  OpsState ops;
  ShellState shell;
  shell.SettingsFile = "/nonexistent/dir/Zolvek.DAT";
  ReadSettingsFile(link, ops, shell);
  EXPECT_EQ(link.ComIndex, 1);
  EXPECT_FALSE(WriteSettingsFile(link, ops, shell));
}

// The directory keeps its trailing slash, and the file is always Zolvek.DAT beside it, whatever
// name the program was started by. A bare name gives an empty directory.
TEST(SettingsFile, LivesBesideTheProgramUnderItsOwnName) {
  ShellState shell;
  SplitProgramPath("/opt/my tools/bin/Zolvek", shell);
  EXPECT_EQ(shell.ProgramDir, "/opt/my tools/bin/");
  EXPECT_EQ(shell.SettingsFile, "/opt/my tools/bin/Zolvek.DAT");
  // Started by another name (a launcher, a link): the same settings file.
  SplitProgramPath("/opt/my tools/bin/zolvek_on_sim_lpt", shell);
  EXPECT_EQ(shell.SettingsFile, "/opt/my tools/bin/Zolvek.DAT");
  SplitProgramPath("Zolvek", shell);
  EXPECT_EQ(shell.ProgramDir, "");
  EXPECT_EQ(shell.SettingsFile, "Zolvek.DAT");
}

// Both titles begin with Zolvek.EXE and two dashes, followed by the version or the data file's
// name.
TEST(Titles, TheStartAndTheDataFileTitlesNameTheProgramAlike) {
  EXPECT_EQ(StartTitle(), "Zolvek.EXE--( V5.32A)");
  EXPECT_EQ(DataFileTitle("test.hex"), "Zolvek.EXE--test.hex");
}

// FileNamePart keeps what follows the last slash, and is empty for a path ending in one. A long
// name is not shortened in the title.
TEST(Titles, AFileTitleKeepsTheWholeName) {
  EXPECT_EQ(FileTitle("Zolvek", FileNamePart("/home/me/data/test.hex")), "Zolvek--test.hex");
  const std::string longName = "a firmware image with a rather long name, version 12.hex";
  EXPECT_EQ(FileTitle("Zolvek", FileNamePart("/tmp/" + longName)), "Zolvek--" + longName);
  EXPECT_EQ(FileNamePart("plain.bin"), "plain.bin");
  EXPECT_EQ(FileNamePart("/dir/"), "");
}

}  // namespace
}  // namespace zolvek::testing
