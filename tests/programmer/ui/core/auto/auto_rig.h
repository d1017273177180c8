// The Auto dialog on the simulated programmer in the process, on virtual
// time: the set-up dialogs' rig (dialog_rig.h) with a chip in the socket made
// after the selected catalogue device, the OK and error beeps counted, a host
// that scripts the serial-number, block and lock-bit dialogs and counts the
// cursor, and the programmer's log read as a transcript of the commands that
// matter to a Run ("N1 V PS PE PB Pp Pv PL:30 F N0").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "programmer/ui/core/auto/auto_box_procs.h"
#include "programmer/ui/core/auto/serial_number_dialog.h"
#include "programmer/ui/core/auto/serial_number_setup.h"
#include "tests/programmer/ui/core/dialog_rig.h"

namespace zolvek::testing {

// The two end-of-operation sounds, told apart by their tones.
class RecordingSound final : public SoundSink {
public:
  void Tone(int hz, int) override {
    if (hz == 880) ++ok;
    if (hz == 767) ++errorTones;
  }
  void SystemBeep(SystemSound) override {}
  int Errors() const { return errorTones / 3; }
  int ok = 0;
  int errorTones = 0;
};

class RecordingAutoHost final : public AutoBoxHost {
public:
  void SetBusyCursor(bool busy) override {
    depth += busy ? 1 : -1;
    ++cursorCalls;
  }
  void RunSerialBox(SerialNumberDialog& box) override {
    ++serialBoxes;
    if (serialAction)
      serialAction(box);
    else
      box.Cancel();
  }
  void RunSectorBox() override {
    ++sectorBoxes;
    if (sectorAction) sectorAction();
  }
  void RunLockBitSelect() override { ++lockBitSelects; }
  void Repaint() override {
    ++repaints;
    if (repainted) repainted();
  }

  std::function<void(SerialNumberDialog&)> serialAction;
  std::function<void()> repainted;
  std::function<void()> sectorAction;
  int depth = 0, cursorCalls = 0, serialBoxes = 0, sectorBoxes = 0, lockBitSelects = 0, repaints = 0;
};

// The chip that stands for a catalogue device.
inline sim::programmer::ChipParams ChipFor(const DeviceTypeRecord& d) {
  sim::programmer::ChipParams chip;
  chip.name = d.name;
  chip.size = d.size;
  chip.family = static_cast<uint8_t>(d.family);
  chip.driverId = static_cast<uint8_t>(d.driverId);
  chip.idBytes = d.idBytes;
  chip.eraseKind = static_cast<uint8_t>(d.eraseKind);
  chip.lockBitCount = static_cast<uint8_t>(d.lockKind == 6 ? 6 : 3);
  chip.securityTableSize = d.securityTableSize;
  chip.hasClockMode = d.configKind == 5 || d.family == 0x17 || d.family == 0x0A;
  return chip;
}

class AutoRig : public DialogRig {
public:
  explicit AutoRig(int32_t kind) : DialogRig(kind), kind_(kind) { progress_.SetSinks(nullptr, &sound_); }

  // A programmer holding a chip made after the device and a driver, the
  // device selected and applied; then `adjust` may change the chip.
  void Start(std::pair<uint32_t, uint32_t> device,
             const std::function<void(sim::programmer::ChipParams&)>& adjust = {}) {
    sim::programmer::ChipParams chip = ChipFor(*FindDeviceType(device.first, device.second));
    if (adjust) adjust(chip);
    UseWithDriver(kind_, chip);
    if (::testing::Test::HasFatalFailure()) return;
    transfers_ = std::make_unique<BufferTransfers>(*commands_);
    state_.NoMonitor = 0;
    Select(device);
  }

  // The buffer in PC memory, whatever the device would have.
  void UsePcMemory() {
    ops_.BufferKind = {0, 0};
    ops_.BufferSizeKB = kDefaultBufferSizeKB;
    ops_.BufferSizeBytes = kDefaultBufferSizeKB * 1024;
  }

  // The dialog of the procedure, opened; the log forgotten after it.
  AutoBox& Open(AutoProcedure procedure) {
    box_ = MakeAutoBox(procedure, *engine_, *transfers_, autoHost_);
    box_->Open();
    Forget();
    return *box_;
  }

  // The commands taken since the last call, as "N1 V PS ... F N0": the Auto
  // run's start and end, idle, pass, each operation by its code (less the
  // link's offset) with the parameter of the erase, blank-check, block and
  // lock operations, and the buffer uploads.
  std::string Transcript() {
    std::string t;
    for (const auto& r : Taken()) {
      std::string token;
      switch (r.letter) {
        case 'N': token = r.in.size() >= 2 && r.in[1] ? "N1" : "N0"; break;
        case 'V': token = "V"; break;
        case 'F': token = "F"; break;
        case 'U': token = "U"; break;
        case 'u': token = "u"; break;
        case 'P': {
          if (r.in.empty()) break;
          const uint8_t raw = r.in[0];
          const uint8_t code = raw >= 0x80 ? static_cast<uint8_t>(raw - OpCodeOffsetFor(kind_)) : raw;
          token = std::string("P") + static_cast<char>(code);
          const bool parameter = code == 'e' || code == 'b' || code == 'L' ||
                                 ((code == 'p' || code == 'v') && r.summary.find("block") != std::string::npos);
          if (parameter && r.in.size() >= 2) {
            char b[8];
            std::snprintf(b, sizeof b, ":%02X", r.in[1]);
            token += b;
          }
          break;
        }
        default: break;
      }
      if (!token.empty()) t += (t.empty() ? "" : " ") + token;
    }
    return t;
  }

  // The result panel's lines, cut of trailing blanks.
  std::string Results() const { return box_->Results().Visible(); }

  int32_t kind_;
  std::unique_ptr<BufferTransfers> transfers_;
  RecordingSound sound_;
  RecordingAutoHost autoHost_;
  std::unique_ptr<AutoBox> box_;
};

inline std::string AutoLinkName(const ::testing::TestParamInfo<int32_t>& info) { return SimLinkName(info); }

}  // namespace zolvek::testing
