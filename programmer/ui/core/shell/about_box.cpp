/*
 * Builds the About box texts, reading the firmware and driver version strings from the
 * programmer's memory. The program line is always set. If a version read stops part way, the texts
 * gathered so far are returned. If the programmer never answers, only that version is left out and
 * the remaining lines are still set.
 */
#include "programmer/ui/core/shell/about_box.h"

#include <array>

#include "programmer/ui/core/shell_texts.h"

namespace zolvek {

namespace {

constexpr uint16_t kFirmwareVersionAddress = 0x012E;
constexpr uint16_t kDriverVersionAddress = 0x8009;
constexpr uint8_t kVersionLength = 5;

enum class Version { Read, NotAnswered, ByteMissing };

Version ReadVersion(Commands& commands, uint16_t address, std::string& text) {
  // The address goes low byte first: 0x012E is sent as 0x2E, 0x01, then the length 5.
  const int status = commands.Command(
      CMD_GETMEM, {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), kVersionLength, 1});
  if (status == kStatusPortClosed || status == kStatusNoPrompt) return Version::NotAnswered;
  if (status != kStatusOk) return Version::ByteMissing;
  std::array<char, kVersionLength> chars{};
  for (char& c : chars) {
    const uint16_t r = commands.Reply(reply_wait::kGetMem);
    // Bit 0x100 marks a byte that arrived and the low 8 bits are the character; each one is
    // answered with a 0 byte.
    if (!(r & 0x100)) return Version::ByteMissing;
    c = static_cast<char>(r & 0xFF);
    commands.Link().SendByte(0);
  }
  // `text` changes only once all five characters have arrived.
  text.assign(chars.begin(), chars.end());
  return Version::Read;
}

}  // namespace

AboutTexts ReadAboutTexts(Commands& commands, const DeviceTypeRecord* device, const std::string& programFile) {
  AboutTexts t;
  t.program = programFile + " " + text::kVersion;
  // A null device gives the line "Driver: .BIN".
  const std::string driverName = device ? device->driverName : "";
  std::string version;
  Version v = ReadVersion(commands, kFirmwareVersionAddress, version);
  if (v == Version::ByteMissing) return t;
  // A firmware version that got no answer skips the driver-version read, so the driver line goes
  // without a version.
  if (v == Version::Read) {
    t.firmware = "Brenlab Driver: V" + version;
    v = ReadVersion(commands, kDriverVersionAddress, version);
    if (v == Version::ByteMissing) return t;
  }
  t.driver = "Driver: " + driverName + ".BIN";
  if (v == Version::Read) t.driver += "  V" + version;
  t.model = text::kModelLine;
  return t;
}

}  // namespace zolvek
