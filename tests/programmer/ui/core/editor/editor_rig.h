// The buffer editor and its range dialogs on the simulated programmer in the
// process (tests/programmer/ops/sim_rig.h): the programmer-held buffer on
// COM, LPT or USB, or PcBuffer; a host that records what the editor asks of
// the windows; and the buffer transfers the programmer took, decoded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programmer/ui/core/editor/buffer_editor.h"
#include "programmer/ui/core/editor/editor_range_dialogs.h"
#include "tests/programmer/ui/core/files/buffer_file_rig.h"

namespace zolvek::testing {

// One buffer transfer the programmer took: 'D' read, 'U' block write, 'u'
// byte write (the card's: 'D' function F1, 'U' F2 with a count above 1, 'u'
// F2 with 1).
struct Transfer {
  char kind = 0;
  uint32_t address = 0;
  uint32_t count = 0;
  bool operator==(const Transfer&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Transfer& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%c %06X x%u", t.kind, t.address, t.count);
  return os << text;
}

// What the editor asks of its window and its dialogs of theirs.
class RecordingEditorHost final : public EditorHost, public RangeDialogView {
public:
  void EnableEditCommand(bool enabled) override { events.push_back(enabled ? "enable" : "gray"); }
  void RunDialog(EditorDialog dialog) override {
    events.push_back("dialog " + std::to_string(static_cast<int>(dialog)));
    if (onDialog) onDialog(dialog);
  }
  void DestroyWindow() override { events.push_back("destroy"); }
  void SetBusyCursor(bool busy) override {
    depth += busy ? 1 : -1;
    events.push_back(busy ? "busy" : "idle");
  }
  void ShowPercent(int percent, const std::string&) override { percents.push_back(percent); }

  std::function<void(EditorDialog)> onDialog;
  std::vector<std::string> events;
  std::vector<int> percents;
  int depth = 0;
};

class EditorRig : public FileRig {
public:
  explicit EditorRig(int32_t kind, const sim::programmer::EngineConfig& config = {}) : FileRig(kind, config) {
    services_->SetPanel(&panel_);
  }
  static sim::programmer::EngineConfig WithCard(uint32_t kb) {
    sim::programmer::EngineConfig config;
    config.sramCardKB = kb;
    return config;
  }

  EditorParts Parts() { return {ops_, state_, transfers_, *services_, progress_, editor_}; }
  // The editor as the window makes it: created, sized to show `rows` rows
  // of all 64 columns (character cells of 8 x 16 pixels), its first reads
  // served; the log forgotten.
  std::unique_ptr<BufferEditor> Open(int rows = 20) {
    auto editor = std::make_unique<BufferEditor>(Parts(), host_);
    editor->Resize((8 + 70) * 8, 16 + rows * 16, 8, 16);
    editor->ServeRequests();
    return editor;
  }
  // The programmer's internal buffer (128 KB) holds i * 7 + 1 at i.
  void FillInternal() {
    auto& b = InternalBuffer();
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  void Fault(const std::string& spec) {
    std::string error;
    auto rule = sim::programmer::ParseFaultSpec(spec, &error);
    ASSERT_TRUE(rule) << error;
    prog_->AddFault(*rule);
  }

  // The buffer transfers since the last call.
  std::vector<Transfer> Transfers() {
    std::vector<Transfer> out;
    for (const auto& r : Taken()) {
      unsigned address = 0, count = 0, function = 0, value = 0;
      const char* s = r.summary.c_str();
      if (r.letter == 'D' && std::sscanf(s, "internal %x x%u", &address, &count) == 2) {
        out.push_back({'D', address, count});
      } else if (r.letter == 'U' && std::sscanf(s, "internal %x x%u", &address, &count) == 2) {
        out.push_back({'U', address, count});
      } else if (r.letter == 'u' && std::sscanf(s, "internal %x := %x", &address, &value) == 2) {
        out.push_back({'u', address, 1});
      } else if (r.letter == 'g' && std::sscanf(s, "card %x %x x%u", &function, &address, &count) == 3) {
        if (function == 0xF1) out.push_back({'D', address, count});
        if (function == 0xF2) out.push_back({count == 1 ? 'u' : 'U', address, count});
      }
    }
    return out;
  }
  // The texts of the message boxes shown, and forget them.
  std::vector<std::string> Boxes() {
    auto texts = shown_.Texts();
    shown_.Clear();
    return texts;
  }

  class Panel final : public StatusPanelSink {
  public:
    void SetPanelText(PanelField field, const std::string& text) override {
      if (field == PanelField::BufferChecksum) checksums.push_back(text);
    }
    std::vector<std::string> checksums;
  };

  Panel panel_;
  EditorState editor_;
  RecordingEditorHost host_;
};

}  // namespace zolvek::testing
