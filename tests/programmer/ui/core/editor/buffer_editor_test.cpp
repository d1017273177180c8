// The buffer editor's logic over the programmer-held buffer of the simulated
// programmer on COM, LPT and USB and over PcBuffer: what it reads (the shown
// rows, a row per line scroll), what typing writes through, a failed read,
// input while a read runs, creation, Exit and destruction.
#include "programmer/ui/core/editor/buffer_editor.h"

#include <gtest/gtest.h>

#include "tests/programmer/ui/core/editor/editor_rig.h"

namespace zolvek::testing {
namespace {

class EditorTest : public ::testing::TestWithParam<int32_t> {
protected:
  EditorTest() : rig_(GetParam(), EditorRig::WithCard(256)) {
    rig_.UseInternalBuffer();
    rig_.FillInternal();
  }
  // The data line of a row as the editor shows the programmer's bytes.
  std::string Expected(uint32_t row) {
    std::vector<uint8_t> copy(rig_.InternalBuffer());
    MemoryBytes source(copy);
    GridView view;
    HexGrid grid(source, view);
    grid.SetRowCount(static_cast<uint32_t>(copy.size() / 16));
    return grid.DataLine(row);
  }
  EditorRig rig_;
};

TEST_P(EditorTest, OpensOverTheHeldBufferReadingTheShownRowsOnce) {
  rig_.editor_.EditorSavedView = {0x10, 0, 2};
  rig_.Forget();
  auto editor = rig_.Open(20);
  EXPECT_EQ(rig_.host_.events.front(), "gray");
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x100, 320}}));
  EXPECT_EQ(editor->Grid().Label(0), "000100  ");
  EXPECT_EQ(editor->Grid().Shown(0), Expected(0x10));
  EXPECT_EQ(editor->Grid().Shown(19), Expected(0x23));
  EXPECT_FALSE(editor->Pending());
  EXPECT_TRUE(rig_.Boxes().empty());
}

TEST_P(EditorTest, ScrollingReadsWhatComesIntoView) {
  auto editor = rig_.Open(20);
  rig_.Forget();
  struct Step {
    std::function<void()> act;
    std::vector<Transfer> reads;
  } steps[] = {
      {[&] { editor->Scroll(VerticalScroll::LineDown); }, {{'D', 20 * 16, 16}}},
      {[&] { editor->Key(GridKey::Up); }, {{'D', 0, 16}}},  // on shown row 0: a line up
      {[&] { editor->Key(GridKey::PageDown); }, {{'D', 20 * 16, 20 * 16}}},
      {[&] { editor->Scroll(VerticalScroll::Thumb, 0x1FFF); }, {{'D', 0x1FFF0, 16}}},  // stops at the end
      {[&] { editor->Key(GridKey::Home); }, {{'D', 0, 20 * 16}}},
      {[&] { editor->Key(GridKey::Right); }, {}},
  };
  for (const Step& s : steps) {
    s.act();
    editor->ServeRequests();
    EXPECT_EQ(rig_.Transfers(), s.reads);
  }
  EXPECT_EQ(editor->Grid().Shown(3), Expected(3));
  EXPECT_TRUE(rig_.Boxes().empty());
}

TEST_P(EditorTest, TypingWritesEachByteThrough) {
  rig_.editor_.EditorSavedView = {0x10, 0, 0};
  auto editor = rig_.Open(20);
  rig_.Forget();
  // 0x100 holds 0x01 (0x100 * 7 + 1).
  editor->Char(U'a');
  editor->Char(U'5');
  EXPECT_EQ(rig_.InternalBuffer()[0x100], 0xA5);
  editor->Char(U'\t');  // byte 1's character
  editor->Char(U'Z');
  EXPECT_EQ(rig_.InternalBuffer()[0x101], 'Z');
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'u', 0x100, 1}, {'u', 0x100, 1}, {'u', 0x101, 1}}));
  EXPECT_EQ(editor->Grid().Shown(0).substr(0, 6), "A5 5A ");
  EXPECT_EQ(editor->Grid().Shown(0)[49], 'Z');
}

TEST_P(EditorTest, AFailedReadIsSaidOnceAndLeavesNoStaleBytes) {
  auto editor = rig_.Open(20);
  rig_.Fault("D#5:drop");
  editor->Refresh();  // a file was loaded, say
  EXPECT_EQ(editor->Grid().Shown(0).substr(0, 6), "-- -- ");
  editor->ServeRequests();
  EXPECT_EQ(rig_.Boxes(), (std::vector<std::string>{"ERROR"}));
  EXPECT_EQ(editor->Grid().Shown(0).substr(0, 6), "-- -- ");
  EXPECT_EQ(editor->Grid().Shown(0).substr(48, 4), "    ");
  EXPECT_FALSE(editor->Pending());
  // Typing onto a byte not known reads its row first; nothing is written
  // while that fails.
  rig_.Forget();
  editor->Char(U'7');
  EXPECT_EQ(rig_.Boxes(), (std::vector<std::string>{"ERROR"}));
  for (const Transfer& t : rig_.Transfers()) EXPECT_EQ(t.kind, 'D');
  EXPECT_EQ(editor->Grid().View().CaretColumn, 0);
  rig_.prog_->ClearFaults();
  editor->Char(U'7');
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0, 16}, {'u', 0, 1}}));
  EXPECT_EQ(rig_.InternalBuffer()[0], 0x71);
  EXPECT_EQ(editor->Grid().Shown(0).substr(0, 6), "71 08 ");
}

TEST_P(EditorTest, WhileAReadRunsPaintsShowItAndInputWaits) {
  auto editor = rig_.Open(20);
  rig_.Fault("D#3:late:80");
  editor->Refresh();
  std::vector<std::string> painted;
  rig_.state_.BetweenPasses = [&] {
    painted.push_back(editor->Grid().Shown(0));
    // Another window changes the buffer meanwhile and asks for the rows:
    // they are read after this read, not inside it.
    if (painted.size() == 1) editor->Refresh();
    editor->ServeRequests();
    EXPECT_FALSE(editor->Key(GridKey::PageDown));
    EXPECT_FALSE(editor->Char(U'1'));
    return true;
  };
  rig_.Forget();
  editor->ServeRequests();
  rig_.state_.BetweenPasses = nullptr;
  // On USB too: a slow block is awaited in passes.
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front().substr(0, 3), "-- ");
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0, 320}, {'D', 0, 320}}));
  EXPECT_EQ(editor->Grid().View().TopRow, 0u);
  EXPECT_EQ(editor->Grid().Shown(0), Expected(0));
  EXPECT_TRUE(rig_.Boxes().empty());
}

TEST_P(EditorTest, TheSramCardIsReadAndWrittenAlike) {
  rig_.UseSramCard(256);
  auto& card = rig_.SramCard();
  for (std::size_t i = 0; i < card.size(); ++i) card[i] = static_cast<uint8_t>(i >> 4);
  rig_.editor_.EditorSavedView = {0x3FF0, 0, 0};
  rig_.Forget();
  auto editor = rig_.Open(4);
  EXPECT_EQ(editor->Grid().View().RowCount, 0x4000u);
  EXPECT_EQ(editor->Grid().Shown(0).substr(0, 6), "F0 F0 ");
  editor->Char(U'3');
  EXPECT_EQ(card[0x3FF00], 0x30);
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x3FF00, 64}, {'u', 0x3FF00, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Links, EditorTest, ::testing::Values(kLinkCom, kLinkLpt, kLinkUsb), SimLinkName);

class EditorLifeTest : public ::testing::Test {
protected:
  EditorLifeTest() : rig_(kLinkLpt) {}
  EditorRig rig_;
};

TEST_F(EditorLifeTest, OverPcMemoryNothingGoesOverTheLink) {
  rig_.ops_.PcBuffer[0x23] = 0x5A;
  auto editor = rig_.Open(20);
  EXPECT_EQ(editor->Grid().View().RowCount, 65536u);
  EXPECT_EQ(editor->Grid().View().ScrollScale, 2u);
  EXPECT_EQ(editor->Grid().Shown(2).substr(9, 3), "5A ");
  editor->Key(GridKey::PageDown);
  editor->ServeRequests();
  editor->Grid().ShowAddress(0x23);
  editor->Char(U'c');
  EXPECT_EQ(rig_.ops_.PcBuffer[0x23], 0xCA);
  EXPECT_TRUE(rig_.Transfers().empty());
}

TEST_F(EditorLifeTest, ExitStoresTheViewAndDestructionShowsTheChecksum) {
  auto editor = rig_.Open(20);
  editor->Grid().ShowAddress(0x1234);
  editor->Key(GridKey::Right);
  rig_.host_.events.clear();
  editor->Char(0x1B);  // Escape: Exit
  EXPECT_EQ(rig_.host_.events, (std::vector<std::string>{"destroy"}));
  const SavedEditorView saved = rig_.editor_.EditorSavedView;
  EXPECT_EQ(saved.TopRow, 0x120u);
  EXPECT_EQ(saved.CaretRow, 3);
  EXPECT_EQ(saved.CaretColumn, 13);
  editor->Destroyed();
  EXPECT_EQ(rig_.host_.events, (std::vector<std::string>{"destroy", "enable", "busy", "idle"}));
  EXPECT_EQ(rig_.panel_.checksums.size(), 1u);
  EXPECT_EQ(rig_.status_.percents.back(), 0);
  editor.reset();

  // The next opening shows the stored view; a close through the system menu
  // (destruction without Exit) keeps it.
  editor = rig_.Open(20);
  EXPECT_EQ(editor->Grid().View().TopRow, 0x120u);
  EXPECT_EQ(editor->Grid().View().CaretColumn, 13);
  editor->Key(GridKey::Home);
  editor->Destroyed();
  editor = rig_.Open(20);
  EXPECT_EQ(editor->Grid().View().TopRow, 0x120u);
}

TEST_F(EditorLifeTest, AStoredViewBeyondASmallerBufferIsClamped) {
  rig_.editor_.EditorSavedView = {0xFFF0, 6, 5};  // over the 1 MB PcBuffer
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  rig_.Forget();
  auto editor = rig_.Open(20);
  const GridView& view = editor->Grid().View();
  EXPECT_EQ(view.TopRow, 0x1FFFu);
  EXPECT_EQ(view.CaretRow, 0);
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x1FFF0, 16}}));
  editor->Char(U'0');
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'u', 0x1FFF2, 1}}));
  EXPECT_TRUE(rig_.Boxes().empty());
}

TEST_F(EditorLifeTest, FollowsTheBufferWhenAnotherIsSelectedUnderIt) {
  auto editor = rig_.Open(20);
  editor->Key(GridKey::End);  // row 65516 of the 1 MB PcBuffer
  rig_.UseInternalBuffer();
  rig_.FillInternal();
  rig_.Forget();
  EXPECT_TRUE(editor->FollowBuffer());
  EXPECT_FALSE(editor->FollowBuffer());
  EXPECT_TRUE(editor->Held());
  EXPECT_EQ(editor->Grid().View().RowCount, 0x2000u);
  EXPECT_EQ(editor->Grid().View().TopRow, 0x1FFFu);
  editor->ServeRequests();
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x1FFF0, 16}}));
  EXPECT_EQ(editor->Grid().Label(1), std::string(8, ' '));
}

TEST_F(EditorLifeTest, AfterADialogTheShownRowsAreReadAgainAndTheJumpShown) {
  rig_.UseInternalBuffer();
  auto editor = rig_.Open(20);
  editor->Refresh();  // a request waits while the dialog runs
  rig_.host_.onDialog = [&](EditorDialog) {
    // A paint or a timer while the dialog's work pumps the event queue
    // starts no read inside that work.
    editor->ServeRequests();
    EXPECT_TRUE(rig_.Transfers().empty());
    rig_.InternalBuffer()[0x345] = 0xEE;  // the dialog changed the buffer
    rig_.editor_.EditorJumpPending = true;
    rig_.editor_.EditorJumpAddress = 0x345;
  };
  rig_.Forget();
  editor->Command(1038);  // &Fill
  EXPECT_EQ(rig_.host_.events.back(), "dialog 0");
  EXPECT_TRUE(editor->Pending());
  editor->ServeRequests();
  EXPECT_EQ(editor->Grid().View().TopRow, 0x31u);
  EXPECT_EQ(editor->Grid().View().CaretRow, 3);
  EXPECT_EQ(rig_.Transfers(), (std::vector<Transfer>{{'D', 0x310, 320}}));
  EXPECT_EQ(editor->Grid().Shown(3).substr(15, 3), "EE ");
  // CalcSum reads nothing again.
  rig_.host_.onDialog = nullptr;
  editor->Command(1041);
  EXPECT_FALSE(editor->Pending());
  EXPECT_TRUE(rig_.Transfers().empty());
}

}  // namespace
}  // namespace zolvek::testing
