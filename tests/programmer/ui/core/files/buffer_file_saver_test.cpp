// Saving the buffer as raw bytes from PC memory and from the programmer's
// buffer on every link: the file's exact bytes, the blocks asked for, and
// the failures (a full disk, a failing writer, a failed download).
#include "programmer/ui/core/files/buffer_file_saver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sim/programmer/faults.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"

namespace zolvek::testing {
namespace {

using platform::Icon;

// The (i >> 9) term adds one for every 512 bytes, so two blocks at different 512-byte offsets hold
// different bytes, and a block written to the wrong place would not match.
void Pattern(std::vector<uint8_t>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
}

// The range is inclusive: start 5 and end 5 give one byte.
std::string Expected(const std::vector<uint8_t>& v, uint32_t start, uint32_t end) {
  return std::string(v.begin() + start, v.begin() + end + 1);
}

TEST(SavePcMemory, WritesExactlyTheRange) {
  FileRig rig(kLinkCom);
  Pattern(rig.ops_.PcBuffer);
  struct Case {
    uint32_t start, end;
  } cases[] = {{0, 0x3FF}, {0, 0x400}, {5, 5}, {0xFFC00, 0xFFFFF}, {0x123, 0x4567}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Each case saves to the same path, so the size check also shows that a shorter save truncates
    // the longer file left by the case before it.
    const std::string path = rig.folder_.Path() + "saved file.bin";
    ASSERT_EQ(rig.saver_->SaveBufferToFile(path, c.start, c.end), 1);
    const std::string bytes = ScratchFolder::Read(path);
    EXPECT_EQ(bytes.size(), c.end - c.start + 1);
    EXPECT_EQ(bytes, Expected(rig.ops_.PcBuffer, c.start, c.end));
  }
  // No box, no exchange with the programmer for PC memory, progress back to 0, and every busy
  // cursor undone.
  EXPECT_TRUE(rig.shown_.Shown().empty());
  EXPECT_EQ(rig.Letters(), "");
  EXPECT_EQ(rig.status_.texts.front(), "Saving buffer to file now!");
  EXPECT_EQ(rig.status_.percents.back(), 0);
  EXPECT_EQ(rig.cursor_.depth, 0);
}

class SaveEveryLink : public ::testing::TestWithParam<int32_t> {};

// The byte counts of the block downloads ('D') the programmer answered.
std::vector<std::size_t> Blocks(SimRig& rig) {
  std::vector<std::size_t> sizes;
  for (const auto& r : rig.Taken())
    if (r.letter == 'D') sizes.push_back(r.out.size());
  return sizes;
}

TEST_P(SaveEveryLink, TheProgrammersBufferComesInBlocksThatNeverPassTheRange) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  // The zone ends at 0xFFF while the cases reach 0x1FFFF, so a save is bounded by the buffer's end
  // and not by the zone.
  rig.SetZone(0, 0xFFF);
  Pattern(rig.InternalBuffer());
  struct Case {
    uint32_t start, end;
    // Byte counts of the expected downloads. For example, 0x100 to 0x100 + 512 + 99 is 612 bytes:
    // one full 512-byte block, then 100.
    std::vector<std::size_t> blocks;
  } cases[] = {
      {0x1FC00, 0x1FFFF, {512, 512}},  // whole blocks: no empty one after
      {0x1FF01, 0x1FFFF, {255}},  // a short last block at the buffer's end
      {0x100, 0x100 + 512 + 99, {512, 100}},
      {7, 7, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string path = rig.folder_.Path() + "out.bin";
    // Clears the recorded exchanges so Blocks sees only this case's downloads.
    rig.Forget();
    ASSERT_EQ(rig.saver_->SaveBufferToFile(path, c.start, c.end), 1);
    EXPECT_EQ(Blocks(rig), c.blocks);
    EXPECT_EQ(ScratchFolder::Read(path), Expected(rig.InternalBuffer(), c.start, c.end));
  }
  EXPECT_TRUE(rig.shown_.Shown().empty()) << rig.shown_.LastText();
}

TEST_P(SaveEveryLink, AFailedDownloadLeavesNoFile) {
  FileRig rig(GetParam());
  rig.UseInternalBuffer();
  rig.SetZone(0, 0xFFF);
  // The fault makes one of the 'D' downloads fail partway through the 4 KB save.
  rig.prog_->AddFault(*sim::programmer::ParseFaultSpec("D@3#10:drop", nullptr));
  const std::string path = rig.folder_.Path() + "partial.bin";
  EXPECT_EQ(rig.saver_->SaveBufferToFile(path, 0, 0xFFF), 0);
  // A failed download leaves nothing at the path, not even the blocks that arrived.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"ERROR"});
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "DOWNLOAD");
  EXPECT_EQ(rig.status_.percents.back(), 0);
  EXPECT_EQ(rig.cursor_.depth, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, SaveEveryLink, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), LinkName);

TEST(SaveFailures, AFullDiskIsReported) {
  FileRig rig(kLinkLpt);
  // The check relies on /dev/full, where every write fails with no space left; without it the test
  // stops here.
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  EXPECT_EQ(rig.saver_->SaveBufferToFile("/dev/full", 0, 0xFFF), 0);
  ASSERT_EQ(rig.shown_.Shown().size(), 1u);
  // The text is the path, " write error!", a line break, then the writer's error text.
  EXPECT_EQ(rig.shown_.Shown()[0].text, "/dev/full write error!\nNo space left on device");
  EXPECT_EQ(rig.shown_.Shown()[0].icon, Icon::Error);
  // The failure handling does not remove the device node.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A writer whose third write fails, as a disk that fills up halfway does.
class FillingFile final : public OutputFile {
public:
  explicit FillingFile(std::vector<std::string>& log) : log_(log) {}
  bool Write(const uint8_t*, std::size_t n) override {
    log_.push_back("write " + std::to_string(n));
    // The log holds this write's entry, so the first two writes succeed and the third returns
    // false.
    return log_.size() < 3;
  }
  bool Close() override {
    log_.push_back("close");
    return true;
  }
  void Discard() override { log_.push_back("discard"); }
  std::string Error() const override { return "No space left on device"; }

private:
  std::vector<std::string>& log_;
};

TEST(SaveFailures, EveryWriteIsCheckedAndAShortFileIsDiscarded) {
  FileRig rig(kLinkCom);
  std::vector<std::string> log;
  // The factory hands out a FillingFile in place of a real file, so the path is never opened.
  BufferFileSaver saver(rig.ops_, *rig.commands_, rig.transfers_, rig.progress_, &rig.cursor_,
                        [&](const std::string&) { return std::make_unique<FillingFile>(log); });
  EXPECT_EQ(saver.SaveBufferToFile("a b.bin", 0, 0x7FF), 0);
  // 0x800 bytes are four 512-byte blocks. The third write fails, the fourth never happens, and
  // Discard is called instead of Close.
  EXPECT_EQ(log, (std::vector<std::string>{"write 512", "write 512", "write 512", "discard"}));
  EXPECT_EQ(rig.shown_.Texts(), std::vector<std::string>{"a b.bin write error!\nNo space left on device"});
  EXPECT_EQ(rig.status_.percents.back(), 0);
  EXPECT_EQ(rig.cursor_.depth, 0);
}

TEST(SaveFailures, AFileThatCannotBeCreatedOrARangePastTheBuffer) {
  FileRig rig(kLinkCom);
  EXPECT_EQ(rig.saver_->SaveBufferToFile(rig.folder_.Path() + "no such folder/x.bin", 0, 1), 0);
  EXPECT_EQ(rig.shown_.LastText(), "Error filename specified.");
  EXPECT_EQ(rig.shown_.Shown().back().caption, "");

  const std::string kept = rig.folder_.Write("kept.bin", "old bytes");
  rig.shown_.Clear();
  // 0x100000 is one past the PC buffer's last address, and an end below the start is refused too;
  // neither save touches the existing file.
  EXPECT_EQ(rig.saver_->SaveBufferToFile(kept, 0, 0x100000), 0);
  EXPECT_EQ(rig.saver_->SaveBufferToFile(kept, 0x20, 0x10), 0);
  EXPECT_EQ(rig.shown_.Texts(), (std::vector<std::string>{"END ADDRESS ERROR", "END ADDRESS ERROR"}));
  EXPECT_EQ(rig.shown_.Shown()[0].caption, "SAVE");
  EXPECT_EQ(ScratchFolder::Read(kept), "old bytes");
  // The programmer's internal buffer ends at 128 KB.
  rig.UseInternalBuffer();
  // An end one past the internal buffer's last address is refused before any command goes to the
  // programmer.
  EXPECT_EQ(rig.saver_->SaveBufferToFile(kept, 0x1FFFF, 0x20000), 0);
  EXPECT_EQ(rig.Letters(), "");
}

TEST(Paths, SplitAtTheLastSlashAndTypedNamesLieInTheChosenFolder) {
  struct Case {
    std::string path, directory, name;
  } cases[] = {
      {"/home/me/my data.d/prog.bin", "/home/me/my data.d/", "prog.bin"},
      {"prog.bin", "", "prog.bin"},
      {"/prog", "/", "prog"},
      {"dir/", "dir/", ""},
      {"c:prog.bin", "", "c:prog.bin"},
  };
  for (const Case& c : cases) {
    // Both outputs start non-empty to show that SplitPath overwrites them, even with an empty
    // result.
    std::string directory = "x", name = "y";
    SplitPath(directory, name, c.path);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  // A name starting with '/' replaces the folder, any other name is appended to it, and an empty
  // folder leaves the name as it is.
  EXPECT_EQ(ResolveInFolder("/a b/", "out.bin"), "/a b/out.bin");
  EXPECT_EQ(ResolveInFolder("/a b/", "sub/out.bin"), "/a b/sub/out.bin");
  EXPECT_EQ(ResolveInFolder("/a b/", "/tmp/out.bin"), "/tmp/out.bin");
  EXPECT_EQ(ResolveInFolder("", "out.bin"), "out.bin");
}

}  // namespace
}  // namespace zolvek::testing
