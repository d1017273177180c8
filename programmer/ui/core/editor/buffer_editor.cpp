/*
 * Drives the buffer editor window. It builds a byte source over PcBuffer or the programmer-held
 * buffer and a HexGrid that shows it. Input, scrolling and commands first call FollowBuffer to
 * rebuild both when the buffer kind or size changed. The busy_ flag, set through BusyScope, makes
 * any input that arrives during a running operation be refused.
 */
#include "programmer/ui/core/editor/buffer_editor.h"

#include <algorithm>
#include <span>

#include "programmer/ui/core/editor/held_buffer_bytes.h"

namespace zolvek {

namespace {

// Requests that arrive while one is served (the link lets other windows run
// meanwhile) are served in the same call, a few rounds at most.
constexpr int kServeRounds = 4;

}  // namespace

// Menu ids of the range dialogs; any other id opens none.
std::optional<EditorDialog> EditorDialogOf(int id) {
  switch (id) {
    case 1038: return EditorDialog::Fill;
    case 1045: return EditorDialog::Jump;
    case 1039: return EditorDialog::Move;
    case 1040: return EditorDialog::ByteSwap;
    case 1051: return EditorDialog::NibbleSwap;
    case 1041: return EditorDialog::CalcSum;
    case 1042: return EditorDialog::AsciiSearch;
    case 1043: return EditorDialog::BinarySearch;
    case 1036: return EditorDialog::DumpToPrinter;
    case 1052: return EditorDialog::DumpToFile;
    default: return std::nullopt;
  }
}

class BufferEditor::BusyScope {
public:
  // Sets the flag for its lifetime and clears it on every exit path, early returns included.
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

private:
  bool& busy_;
};

BufferEditor::BufferEditor(const EditorParts& parts, EditorHost& host) : parts_(parts), host_(host) {
  parts_.editor.EditorWindowOpen = true;
  host_.EnableEditCommand(false);
  const SavedEditorView& saved = parts_.editor.EditorSavedView;
  view_.TopRow = saved.TopRow;
  view_.CaretColumn = saved.CaretColumn;
  view_.CaretRow = saved.CaretRow;
  view_.ScrollColumn = 0;
  UseBuffer();
  // Cleared so a jump left from before the window opened is not served.
  parts_.editor.EditorJumpPending = false;
}

void BufferEditor::UseBuffer() {
  OpsState& ops = parts_.ops;
  held_ = !ops.BufferKind.IsPcMemory();
  size_ = ops.BufferSizeBytes;
  // The old grid goes first because it refers to the source about to be replaced.
  grid_.reset();
  if (held_) {
    source_ = std::make_unique<HeldBufferBytes>(parts_.transfers, ops, size_);
  } else {
    // The view never exceeds the bytes actually allocated, even when BufferSizeBytes claims more.
    const std::size_t size = std::min<std::size_t>(size_, ops.PcBuffer.size());
    source_ = std::make_unique<MemoryBytes>(std::span<uint8_t>(ops.PcBuffer.data(), size));
  }
  grid_ = std::make_unique<HexGrid>(*source_, view_);
  // Integer division drops a trailing partial row.
  grid_->SetRowCount(source_->Size() / kGridRowBytes);
}

bool BufferEditor::FollowBuffer() {
  const OpsState& ops = parts_.ops;
  // Returns false when busy, destroyed, or when the buffer kind and size still match the ones in
  // use.
  if (busy_ || destroyed_ || (held_ == !ops.BufferKind.IsPcMemory() && size_ == ops.BufferSizeBytes)) return false;
  UseBuffer();
  grid_->RequestReload();
  return true;
}

BufferEditor::~BufferEditor() = default;

void BufferEditor::Resize(int clientWidth, int clientHeight, int charWidth, int charHeight) {
  grid_->Resize(clientWidth, clientHeight, charWidth, charHeight);
}

bool BufferEditor::Pending() const { return parts_.editor.EditorJumpPending || grid_->ReloadRequested(); }

void BufferEditor::ServeRequests() {
  if (busy_ || destroyed_) return;
  FollowBuffer();
  BusyScope busy(busy_);
  // A jump or reload requested while serving is picked up in the next round, up to kServeRounds
  // rounds per call.
  for (int round = 0; round < kServeRounds && Pending(); ++round) {
    if (parts_.editor.EditorJumpPending) {
      parts_.editor.EditorJumpPending = false;
      grid_->ShowAddress(parts_.editor.EditorJumpAddress);
    }
    if (grid_->ReloadRequested()) grid_->Reload();
  }
}

void BufferEditor::Refresh() {
  source_->Forget();
  grid_->RequestReload();
}

bool BufferEditor::Key(GridKey key) {
  if (busy_) return false;
  FollowBuffer();
  BusyScope busy(busy_);
  grid_->Key(key);
  return true;
}

bool BufferEditor::Char(char32_t c) {
  if (busy_) return false;
  FollowBuffer();
  Typed typed = Typed::Ignored;
  {
    BusyScope busy(busy_);
    typed = grid_->Type(c);
  }
  // Escape closes the window, and the key is reported as not handled.
  if (typed == Typed::Escape) {
    Exit();
    return false;
  }
  return typed != Typed::Ignored;
}

bool BufferEditor::Click(int x, int y, int charWidth, int charHeight) {
  if (busy_) return false;
  FollowBuffer();
  return grid_->Click(x, y, charWidth, charHeight);
}

bool BufferEditor::Scroll(VerticalScroll code, int thumb) {
  if (busy_) return false;
  FollowBuffer();
  BusyScope busy(busy_);
  grid_->Scroll(code, thumb);
  return true;
}

bool BufferEditor::Scroll(HorizontalScroll code, int thumb) {
  if (busy_) return false;
  FollowBuffer();
  grid_->Scroll(code, thumb);
  return true;
}

void BufferEditor::Command(int id) {
  if (busy_) return;
  FollowBuffer();
  if (id == kEditorExitCommand) {
    Exit();
    return;
  }
  const std::optional<EditorDialog> dialog = EditorDialogOf(id);
  if (!dialog) return;
  {
    // The dialog's work uses the link; nothing of the editor's may start
    // inside it.
    BusyScope busy(busy_);
    host_.RunDialog(*dialog);
  }
  // CalcSum changes nothing; after every other dialog the buffer may have
  // changed and a jump may wait.
  if (*dialog != EditorDialog::CalcSum) Refresh();
}

void BufferEditor::Exit() {
  // The scroll column is not saved; the constructor starts it at zero.
  parts_.editor.EditorSavedView = {view_.TopRow, view_.CaretColumn, view_.CaretRow};
  host_.DestroyWindow();
}

void BufferEditor::Destroyed() {
  // Repeated calls do nothing, so the window state is reset only once.
  if (destroyed_) return;
  destroyed_ = true;
  parts_.editor.EditorWindowOpen = false;
  parts_.progress.ResetProgress();
  host_.EnableEditCommand(true);
  // The hourglass stays up while the buffer checksum is computed and shown.
  BusyCursor hourglass(&host_);
  parts_.services.ShowBufferChecksum();
}

}  // namespace zolvek
