// Fuzzes the simulated programmer's byte engine with whatever a host might
// send: the input is the host's side of the line, in chunks with time passing
// between them. Whatever the bytes, the engine must not read or write out of
// bounds, must keep its output bounded and must answer a prompt again once
// the line has been quiet long enough for any command to be given up.
//
// Then a well-behaved host reads back what the input left, one command at a
// time, and every value must be the one the programmer holds:
//  - each of the 256 registers ('I'), and no read changes any of them;
//  - a register written ('W') reads back as written, and no other moved;
//  - programmer memory ('G'): the firmware version text at 0x012E as
//    configured, and what lies at the driver's address and across the 64 KB
//    wrap;
//  - the internal buffer at the Target Zone's buffer address the input left
//    ('D'), and its checksum ('S');
//  - the configuration bytes through space 0 ('X'), and a space 1 block as
//    just written ('Y');
//  - the SRAM card's bytes ('g' read) and checksum, its size and status
//    ('H'), the pack code ('B'), the start key, never pressed ('J');
//  - and none of it draws a complaint or leaves a byte on the line.
// A failure names its check and the values.
//
// Input: byte 0 sets pacing (bit 0) and the power-up rate (bits 1-3); then
// chunks of [time step in ms][length n][n bytes].
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sim/programmer/engine.h"

namespace {

using namespace sim::programmer;

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

[[noreturn]] void Fail(const char* check, const std::string& facts) {
  std::fprintf(stderr, "programmer engine oracle: %s\n", check);
  if (!facts.empty()) std::fprintf(stderr, "  %s\n", facts.c_str());
  std::abort();
}

void Require(bool ok, const char* check) {
  if (!ok) Fail(check, {});
}
// The facts are built only when the check fails.
template <typename Facts>
void Require(bool ok, const char* check, const Facts& facts) {
  if (!ok) Fail(check, facts());
}

// A host that keeps to the protocol: it hands each byte over and waits for
// each reply, with time to spare (a paced byte at 9600 baud takes about a
// millisecond; a command is given up after a second without a byte).
class Host {
public:
  static constexpr Micros kStepUs = 20'000;

  Host(Engine& engine, Micros& now) : engine_(engine), now_(now) {}

  void Send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      engine_.Receive(&b, 1, now_);
      now_ += kStepUs;
    }
  }
  // The next reply byte, or none within a step.
  std::optional<uint8_t> Take() {
    now_ += kStepUs;
    uint8_t b = 0;
    if (engine_.Transmit(&b, 1, now_) != 1) return std::nullopt;
    return b;
  }
  uint8_t Reply(const char* what) {
    const std::optional<uint8_t> b = Take();
    Require(b.has_value(), "every reply byte comes", [&] { return std::string(what); });
    return *b;
  }
  // "AT" answered 'O', then the letter and its parameters.
  void Command(uint8_t letter, std::initializer_list<uint8_t> params = {}) {
    Send({'A', 'T'});
    const std::optional<uint8_t> o = Take();
    Require(o == 'O', "a prompt is answered 'O'", [&] {
      return std::string("before command ") + static_cast<char>(letter) + ", answer " + (o ? Hex2(*o) : "none");
    });
    Send({letter});
    Send(params);
  }

private:
  Engine& engine_;
  Micros& now_;
};

// Two-level and three-level counts of n, as the firmware reads them (see
// sim/programmer/counts.h): n up to 64 KB and 16 MB.
std::array<uint8_t, 2> Count2(uint32_t n) { return {static_cast<uint8_t>(n), static_cast<uint8_t>((n - 1) / 256 + 1)}; }
std::array<uint8_t, 3> Count3(uint32_t n) {
  return {static_cast<uint8_t>(n), static_cast<uint8_t>((n - 1) / 256 % 256 + 1),
          static_cast<uint8_t>((n - 1) / 65536 + 1)};
}

uint16_t Sum(const std::vector<uint8_t>& bytes, uint32_t start, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += bytes[(start + i) % bytes.size()];
  return static_cast<uint16_t>(sum);
}

void ReadBack(Engine& engine, Host& host, const EngineConfig& config, CommandLog& log) {
  log.Clear();  // what the input drew, which the log may have no room to add to

  const std::array<uint8_t, 256> regs = engine.Registers();
  for (unsigned r = 0; r < 256; ++r) {
    host.Command('I', {static_cast<uint8_t>(r)});
    const uint8_t v = host.Reply("register");
    Require(v == regs[r], "a register reads as it holds",
            [&] { return "register " + std::to_string(r) + ": read " + Hex2(v) + ", holds " + Hex2(regs[r]); });
  }
  Require(engine.Registers() == regs, "reading registers changes none");

  // A write, to the register that register 255 names (the input's choice),
  // of a value it does not hold.
  const uint8_t r = regs[255], v = static_cast<uint8_t>(~regs[r]);
  host.Command('W', {r, v});
  host.Command('I', {r});
  const uint8_t read = host.Reply("register written");
  Require(read == v, "a register reads as written",
          [&] { return "register " + std::to_string(r) + ": wrote " + Hex2(v) + ", read " + Hex2(read); });
  std::array<uint8_t, 256> written = regs;
  written[r] = v;
  Require(engine.Registers() == written, "a write sets its register and no other",
          [&] { return "register " + std::to_string(r); });

  // Programmer memory, each byte answered.
  const auto memory = [&](uint16_t address, uint32_t n, const char* what) {
    const auto count = Count2(n);
    host.Command('G', {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), count[0], count[1]});
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = host.Reply(what);
      host.Send({0});
      const uint8_t want = engine.Memory()[(address + i) & 0xFFFF];
      Require(b == want, "programmer memory reads as it holds", [&] {
        return std::string(what) + " +" + std::to_string(i) + ": read " + Hex2(b) + ", holds " + Hex2(want);
      });
      if (address == 0x012E && i < config.firmwareVersion.size())
        Require(b == static_cast<uint8_t>(config.firmwareVersion[i]), "the firmware version reads as configured",
                [&] { return "+" + std::to_string(i) + ": read " + Hex2(b); });
    }
  };
  memory(0x012E, 5, "version");
  memory(0x8000, 16, "driver");
  memory(0xFFF8, 16, "the wrap");

  // The internal buffer at the buffer address the input left, 300 bytes.
  const std::array<uint8_t, 256>& zoneRegs = engine.Registers();
  const uint32_t zone = (zoneRegs[12] | zoneRegs[13] << 8 | zoneRegs[25] << 16) % Engine::kInternalBufferSize;
  constexpr uint32_t kBytes = 300;
  const auto zoneCount = Count3(kBytes);
  host.Command('W', {16, zoneCount[0]});
  host.Command('W', {17, zoneCount[1]});
  host.Command('W', {27, zoneCount[2]});
  host.Command('D');
  for (uint32_t i = 0; i < kBytes; ++i) {
    host.Send({0});
    const uint8_t b = host.Reply("buffer");
    const uint8_t want = engine.InternalBuffer()[(zone + i) % Engine::kInternalBufferSize];
    Require(b == want, "the buffer reads as it holds",
            [&] { return "address " + std::to_string(zone + i) + ": read " + Hex2(b) + ", holds " + Hex2(want); });
  }
  // Their checksum.
  host.Command('S', {static_cast<uint8_t>(zone >> 16 & 1), static_cast<uint8_t>(zone), static_cast<uint8_t>(zone >> 8),
                     zoneCount[0], zoneCount[1], zoneCount[2]});
  const uint8_t sumLo = host.Reply("checksum");
  host.Send({0});
  const uint8_t sumHi = host.Reply("checksum");
  const uint16_t sum = Sum(engine.InternalBuffer(), zone, kBytes);
  Require((sumLo | sumHi << 8) == sum, "the buffer's checksum is its bytes' sum", [&] {
    return "from " + std::to_string(zone) + ": read " + Hex2(sumHi) + Hex2(sumLo) + ", sum " + Hex2(sum >> 8) +
           Hex2(sum);
  });

  // The configuration bytes through space 0; a block of space 1 as written.
  const auto space = [&](uint8_t which, uint16_t address, uint32_t n, const std::function<uint8_t(uint32_t)>& want) {
    const auto count = Count2(n);
    host.Command('X', {which, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), count[0], count[1]});
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = host.Reply("space");
      host.Send({0});
      Require(b == want(i), "a space reads as it holds", [&] {
        return "space " + std::to_string(which) + " at " + std::to_string(address + i) + ": read " + Hex2(b) +
               ", holds " + Hex2(want(i));
      });
    }
  };
  space(0, 0xFFF8, 3, [&](uint32_t i) { return engine.Registers()[95 + i]; });
  const uint8_t base = regs[254];
  const auto spaceCount = Count2(4);
  host.Command('Y', {1, 0x00, 0xFF, spaceCount[0], spaceCount[1]});
  for (uint8_t i = 0; i < 4; ++i) host.Send({static_cast<uint8_t>(base + i * 37)});
  space(1, 0xFF00, 4, [&](uint32_t i) { return static_cast<uint8_t>(base + i * 37); });

  // The SRAM card: 16 bytes from where the buffer address points, and their sum.
  const uint32_t card = zone % engine.SramCard().size();
  const auto cardCount = Count3(16);
  const uint8_t at[3] = {static_cast<uint8_t>(card >> 16), static_cast<uint8_t>(card), static_cast<uint8_t>(card >> 8)};
  host.Command('g', {0, 0xF1, at[0], at[1], at[2], cardCount[0], cardCount[1], cardCount[2]});
  for (uint32_t i = 0; i < 16; ++i) {
    host.Send({0});
    const uint8_t b = host.Reply("card");
    const uint8_t want = engine.SramCard()[(card + i) % engine.SramCard().size()];
    Require(b == want, "the card reads as it holds",
            [&] { return "address " + std::to_string(card + i) + ": read " + Hex2(b) + ", holds " + Hex2(want); });
  }
  host.Command('g', {0, 0xF3, at[0], at[1], at[2], cardCount[0], cardCount[1], cardCount[2]});
  const uint8_t cardLo = host.Reply("card checksum");
  host.Send({0});
  const uint8_t cardHi = host.Reply("card checksum");
  const uint16_t cardSum = Sum(engine.SramCard(), card, 16);
  Require((cardLo | cardHi << 8) == cardSum, "the card's checksum is its bytes' sum",
          [&] { return "read " + Hex2(cardHi) + Hex2(cardLo) + ", sum " + Hex2(cardSum >> 8) + Hex2(cardSum); });

  host.Command('H', {'z', 0, 0xF0});
  const uint8_t size = host.Reply("card size");
  Require(size == 0, "a 128 KB card's size code is 0", [&] { return "read " + Hex2(size); });
  host.Command('H', {'C', 0, 0xF0});
  const uint8_t status = host.Reply("card status");
  Require(status == 0, "a card that is in and writable has status 0", [&] { return "read " + Hex2(status); });
  host.Command('B');
  const uint8_t pack = host.Reply("pack");
  Require(pack == config.packCode, "the pack code is the configured one", [&] { return "read " + Hex2(pack); });
  host.Command('J');
  const uint8_t key = host.Reply("start key");
  Require(key == 1, "the start key, never pressed, is up", [&] { return "read " + Hex2(key); });

  const std::optional<uint8_t> more = host.Take();
  Require(!more, "nothing follows the last reply", [&] { return "byte " + Hex2(*more); });
  Require(log.Complaints().empty(), "a host that keeps to the protocol draws no complaint",
          [&] { return log.ComplaintText(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  EngineConfig config;
  config.pace = (data[0] & 1) != 0;
  config.powerUpRateCode = static_cast<uint8_t>((data[0] >> 1) % 5);
  config.chip.size = 0x1000;
  config.sramCardKB = 128;
  FaultSet faults;
  CommandLog log(64);
  Engine engine(config, faults, log);
  Micros now = 0;
  uint8_t out[4096];
  size_t i = 1;
  while (i + 2 <= size) {
    now += Micros{data[i]} * 1000;
    const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
    engine.Receive(data + i + 2, n, now);
    while (engine.Transmit(out, sizeof out, now) == sizeof out) {}
    i += 2 + n;
  }
  // Quiet for long enough: whatever command was under way is given up, and a
  // device still busy with its operations gets the time they take.
  now += 1'000'000'000'000ull;
  engine.Advance(now);
  while (engine.Transmit(out, sizeof out, now) > 0) {}
  Host host(engine, now);
  ReadBack(engine, host, config, log);
  return 0;
}
