#include "programmer/ui/core/operations/signature_dialog.h"

#include <cstdio>
#include <cstring>

#include "programmer/ops/device_operations.h"

namespace zolvek {

namespace {

std::string Code(int n, uint8_t expected) {
  char text[32];
  std::snprintf(text, sizeof text, "ID code%d (%02X) : ", n, expected);
  return text;
}

std::string Code(int n, uint8_t expected, uint8_t read) {
  char text[32];
  std::snprintf(text, sizeof text, "ID code%d (%02X) : %02X", n, expected, read);
  return text;
}

// A device whose third code has a second accepted value, shown on its own line.
bool TwoThirdCodes(const DeviceTypeRecord& device) {
  // A family 0x05 device matches only by its name, and a null name never matches.
  return (device.family == 0x05 && device.name && std::strcmp(device.name, "89C58Bx") == 0) || device.family == 0x12;
}

}  // namespace

std::string SignatureDialog::Title() const {
  const DeviceTypeRecord* device = Device();
  return std::string(device && device->name ? device->name : "") + "'s ID codes";
}

void SignatureDialog::Open() {
  // With no device or idByteCount 0, the code lines keep whatever they held before.
  if (const DeviceTypeRecord* d = Device(); d && d->idByteCount != 0) {
    lines_[0] = Code(0, d->idBytes[0]);
    lines_[1] = Code(1, d->idBytes[1]);
    if (d->idByteCount >= 3) {
      lines_[2] = Code(2, d->idBytes[2]);
      if (TwoThirdCodes(*d)) lines_[3] = Code(2, d->idBytes[3]);
    }
    if (d->idByteCount == 4) lines_[3] = Code(3, d->idBytes[3]);
  }
  OperationDialog::Open();
}

void SignatureDialog::ToggleIdCheck() { e_.Ops().IdCheckEnabled = e_.Ops().IdCheckEnabled ? 0 : 1; }

void SignatureDialog::DoRun() {
  // Thirteen blanks cover the longest verdict of the last Run ("ID incorrect", 12 characters).
  message_.Draw(0, Blanks(13));
  message_.Draw(1, Blanks(13));
  message_.Draw(0, "Reading ..");
  const DeviceTypeRecord* d = Device();
  // Returns before the code lines are touched, so they keep the last read that came through.
  if (ReadIdCodes(e_) != 0 || !d) {
    Fail(0, "Read Error !");
    return;
  }
  const std::array<uint8_t, 4>& codes = Ops().IdCodes;
  message_.Draw(0, "Read ok   ");
  if (!IdCodesMatch(*d, codes)) {
    Fail(1, "ID incorrect");
  } else {
    message_.Draw(1, "ID correct");
    // A match gives the system's default beep, not the engine's OK beep, and then the pass
    // command.
    DefaultBeep();
    Cmd().EndOperation();
  }
  if (d->idByteCount != 0) {
    lines_[0] = Code(0, d->idBytes[0], codes[0]);
    lines_[1] = Code(1, d->idBytes[1], codes[1]);
    if (d->idByteCount >= 3) lines_[2] = Code(2, d->idBytes[2], codes[2]);
    if (d->idByteCount == 4) lines_[3] = Code(3, d->idBytes[3], codes[3]);
  }
}

}  // namespace zolvek
