// The buffer editor's search and dump dialogs and the table window on the
// simulated programmer in the process, on virtual time: the dialogs' rig
// (dialog_rig.h) with the transfers, the buffer services, a progress display
// whose status bar is recorded and the editor's state (with the search's); a
// view that records the hit list, the progress and the hourglass; and the
// same with what the table window works on.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/config_transfers.h"
#include "programmer/ui/core/editor/editor_parts.h"
#include "programmer/ui/core/editor/encr_table.h"
#include "tests/programmer/ui/core/dialog_rig.h"
#include "tests/support/scratch_dir.h"

namespace zolvek::testing {

// The main window's status bar: part 0's texts in order, the bar's last value.
class RecordingStatus final : public StatusSink {
public:
  void SetStatusText(int part, const std::string& text) override {
    if (part == 0 && !text.empty()) texts.push_back(text);
  }
  void SetMainProgress(int percent) override { percents.push_back(percent); }
  std::vector<std::string> texts;
  std::vector<int> percents;
};

// What a dialog's window shows: the percentages drawn in it, the hourglass
// (+1 shown, -1 restored, in order) and the hit list.
class RecordingToolView {
public:
  void Percent(int percent) { percents.push_back(percent); }
  void Busy(bool busy) { cursor.push_back(busy ? 1 : -1); }
  std::vector<int> percents;
  std::vector<int> cursor;
};

class EditorToolRig : public DialogRig {
public:
  explicit EditorToolRig(int32_t kind) : DialogRig(kind) {
    transfers_ = std::make_unique<BufferTransfers>(*commands_);
    services_ = std::make_unique<BufferServices>(*commands_, ops_);
    progress_.SetSinks(&status_, nullptr);
  }

  EditorParts Parts() { return {ops_, state_, *transfers_, *services_, progress_, editor_}; }

  // The buffer in the programmer's internal RAM (128 KB), as the buffer
  // kinds leave it for a device that fits there.
  void UseInternalBuffer() {
    ops_.BufferKind = {1, 1};
    ops_.BufferSizeKB = kInternalBufferSizeKB;
    ops_.BufferSizeBytes = kInternalBufferSizeKB * 1024;
  }
  // PC memory of `kb` KB.
  void UsePcBuffer(uint32_t kb = 1024) {
    ops_.BufferKind = {0, 0};
    ops_.BufferSizeKB = kb;
    ops_.BufferSizeBytes = kb * 1024;
    ops_.AllocatePcBuffer();
  }
  // The bytes of the buffer in use, at an address.
  void Put(uint32_t address, const Bytes& bytes) {
    if (ops_.BufferKind.IsPcMemory()) {
      std::copy(bytes.begin(), bytes.end(), ops_.PcBuffer.begin() + address);
      return;
    }
    std::vector<uint8_t>& held = InternalBuffer();
    std::copy(bytes.begin(), bytes.end(), held.begin() + address);
  }
  void SearchRange(uint32_t start, uint32_t end) {
    ops_.EditorRanges.SearchStart = start;
    ops_.EditorRanges.SearchEnd = end;
  }
  void DumpRange(uint32_t start, uint32_t end) {
    ops_.EditorRanges.DumpStart = start;
    ops_.EditorRanges.DumpEnd = end;
  }
  std::vector<std::string> Messages() const { return host_.recorded.Texts(); }
  std::vector<platform::Message> Shown() const { return host_.recorded.Shown(); }

  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::unique_ptr<BufferTransfers> transfers_;
  std::unique_ptr<BufferServices> services_;
  RecordingStatus status_;
  EditorState editor_;
  vx930::testing::ScratchDir folder_{"zolvek_tools"};
};

// A device of the catalogue with a table of the size, in the family.
using Pick = std::pair<uint32_t, uint32_t>;
inline Pick TableDevice(uint32_t size, uint32_t family) {
  return FindDevice(
      [&](uint32_t, uint32_t, const DeviceTypeRecord& d) { return d.securityTableSize == size && d.family == family; });
}

// The rig with what the table window works on.
class TableRig : public EditorToolRig {
public:
  explicit TableRig(int32_t kind) : EditorToolRig(kind) {}
  EncrTableParts TableParts() { return {ops_, files_, window_, *commands_, *engine_, *services_}; }
  // What the programmer holds: its table read back.
  Bytes Held() {
    std::array<uint8_t, kEncrBufferSize> bytes{};
    EXPECT_EQ(ConfigTransfers(*commands_).ReadEncrTable(*ops_.CurrentDevice(), bytes), 0);
    uint32_t n = 0;
    EncrTableHeader(ops_.CurrentDevice()->securityTableSize, n);
    return Bytes(bytes.begin(), bytes.begin() + n);
  }
  void Hold(const Bytes& table) {
    std::array<uint8_t, kEncrBufferSize> bytes{};
    std::copy(table.begin(), table.end(), bytes.begin());
    ASSERT_EQ(ConfigTransfers(*commands_).WriteEncrTable(*ops_.CurrentDevice(), bytes), 0);
    prog_->Log().Clear();
  }
  DataFileSettings files_;
  EncrWindowState window_;
};

}  // namespace zolvek::testing
