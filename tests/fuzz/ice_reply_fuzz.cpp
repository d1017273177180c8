// Fuzzes the command set and the download against a board that is late,
// loses frames and spoils replies, on a line modelled as the link sees it
// (tests/fuzz/plain_ice_board.h). The input is the board's script.
//
// Oracles, independent of the command set:
//  - every frame the host sends is well formed (the line aborts otherwise);
//  - a command that reports success took the reply to a frame it sent itself,
//    whole, never one left over from an earlier request, nor one spoiled on
//    the way (refused as its checksum fails, whatever byte was changed);
//  - a command whose exchange was answered cleanly and on time (every frame
//    it sent carried out and answered whole, unspoiled, not late, with no
//    earlier reply still to come when it began) reports success;
//  - what it reports equals what the plain board holds: read data, the busy
//    status of that very poll, a write's bytes now in the board's memory, a
//    program block said to be accepted in code memory, and after a download
//    reported complete, the whole code memory equal to the image;
//  - a read that fails leaves the caller's buffer as it was;
//  - every command ends within a bound of (virtual) time.
//
// Input: byte 0 picks the command to start with; the rest is the script.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ide/link/cmd_set.h"
#include "ide/link/com_port.h"
#include "ide/link/tx_rom.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/fuzz/plain_ice_board.h"

namespace {

using namespace vx930;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Runs f over a buffer filled with a sentinel; a failure must not touch it.
template <size_t N>
bool Checked(const std::function<bool(std::span<uint8_t, N>)>& f, std::array<uint8_t, N>& buf) {
  buf.fill(0xC5);
  const bool ok = f(buf);
  if (!ok)
    for (uint8_t b : buf) Require(b == 0xC5);
  return ok;
}

template <typename A, typename B>
bool Same(const A& a, size_t aFrom, const B& b, size_t bFrom, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[aFrom + i] != b[bFrom + i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::VirtualClock clock;
  platform::ScopedClock useClock(clock);
  platform::RecordingMessages messages;
  platform::ScopedMessages useMessages(messages);

  fuzz::PlainLine* line = nullptr;
  COM_Port port(1, [&](int) {
    auto l = std::make_unique<fuzz::PlainLine>(data + 1, size - 1);
    line = l.get();
    return l;
  });
  if (!port.OpenPort()) return 0;
  CCmdSet cmd(&port);
  fuzz::BoardMemory& mem = line->Memory();

  // Each step writes data of its own generation, so stale data cannot pass
  // for new.
  uint8_t gen = 1;
  auto pattern = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + gen * 13);
    return b;
  };
  uint32_t before = 0;  // frames the board had received when the step began
  bool quiet = true;  // no reply was still to come when the step began
  // The reply taken was to a frame of this step, with the command expected,
  // and came as the board sent it.
  auto own = [&](uint8_t command) {
    const uint32_t f = line->LastReplyFrame();
    Require(f > before && line->CommandOf(f) == command && line->Done(f) && !line->Spoiled(f));
  };
  // The step's exchange was answered cleanly and on time (vacuously so when
  // it sent nothing: a command must not fail without trying).
  auto clean = [&] { return quiet && line->CleanAfter(before); };
  // A command's result: success took its own reply, and a clean exchange
  // succeeds. Returns ok.
  auto judge = [&](bool ok, uint8_t command) {
    if (ok)
      own(command);
    else
      Require(!clean());
    return ok;
  };

  const std::vector<uint8_t> in{0x30, 0x31, 0x32, 0x7F, 0x80, 0xFF, 0x00};
  const std::vector<uint8_t> wide{0x00, 0x10, 0x03, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x01, 0x23, 0x02, 0x00, 0x00, 0x01};
  auto image = std::make_unique<CodeImage>();

  const std::vector<std::function<void()>> steps = {
      [&] { judge(cmd.ResetICE(), fuzz::kReset); },
      [&] { judge(cmd.RunICE(), fuzz::kRun); },
      [&] { judge(cmd.StepICE(), fuzz::kStep); },
      [&] { judge(cmd.RunRange(0x0100, 0x01FF), fuzz::kRunRange); },
      [&] { judge(cmd.StopICE(), fuzz::kStop); },
      [&] {
        uint8_t status = 0;
        if (!judge(cmd.BusyCheck(status), fuzz::kBusyCheck)) return;
        Require(status == line->StatusOf(line->LastReplyFrame()));
      },
      [&] {
        const std::array<BreakPointRec, BreakPointCount> bps = {BreakPointRec{0x1234, 1, gen},
                                                                BreakPointRec{0x0100, 0, 254}};
        if (!judge(cmd.TxBrkPnt(bps, BreakPointCount), fuzz::kTxBrkPnt)) return;
        Require(mem.breakpoints[3] == static_cast<uint8_t>(gen + 1));
      },
      [&] { judge(cmd.ClearBrkPnt(), fuzz::kClearBrkPnt); },
      [&] {
        std::array<uint8_t, 58> out;
        if (!judge(Checked<58>([&](std::span<uint8_t, 58> b) { return cmd.RxSFR(b); }, out), fuzz::kFetchSFR)) return;
        Require(out == mem.sfr);
      },
      [&] {
        const auto bytes = pattern(58);
        if (!judge(cmd.TxSFR(bytes), fuzz::kTxSFR)) return;
        Require(Same(mem.sfr, 0, bytes, 0, 58));
      },
      [&] {
        const uint8_t s = static_cast<uint8_t>(gen * 64);
        std::array<uint8_t, 64> out;
        if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxInRAM(b, s); }, out), fuzz::kFetchInRAM)) return;
        Require(Same(out, 0, mem.iram, s, 64));
      },
      [&] {
        const auto bytes = pattern(64);
        const uint16_t a = static_cast<uint16_t>((gen & 3) * 64);
        if (!judge(cmd.TxInRAM(a, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTxInRAM)) return;
        Require(Same(mem.iram, a, bytes, 0, 64));
      },
      [&] {
        const uint16_t a = static_cast<uint16_t>((gen * 64) & 0x3C0);
        std::array<uint8_t, 64> out;
        if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.Rx1kRAM(b, a); }, out), fuzz::kFetch1kRAM)) return;
        Require(Same(out, 0, mem.ram1k, a, 64));
      },
      [&] {
        const auto bytes = pattern(64);
        const uint16_t a = static_cast<uint16_t>((gen * 64) & 0x3C0);
        if (!judge(cmd.Tx1kRAM(a, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTx1kRAM)) return;
        Require(Same(mem.ram1k, a, bytes, 0, 64));
      },
      [&] {
        if (!judge(cmd.Tx1kByte(0x0123, gen), fuzz::kTx1kRAM)) return;
        Require(mem.ram1k[0x123] == gen);
      },
      [&] {
        std::array<uint8_t, 7> out;
        if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.RxInRAMList(in, b, 7); }, out),
                   fuzz::kFetchInRAMList))
          return;
        for (size_t i = 0; i < 7; ++i) Require(out[i] == mem.iram[in[i]]);
      },
      [&] {
        std::array<uint8_t, 7> out;
        if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.Rx1kRAMList(wide, b, 7); }, out),
                   fuzz::kFetch1kRAMList))
          return;
        for (size_t i = 0; i < 7; ++i) Require(out[i] == mem.ram1k[(wide[2 * i] << 8 | wide[2 * i + 1]) & 0x3FF]);
      },
      [&] {
        std::array<uint8_t, 7> out;
        if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.RxExRAMList(wide, b, 7); }, out),
                   fuzz::kFetchExRAMList))
          return;
        for (size_t i = 0; i < 7; ++i) Require(out[i] == mem.xram[wide[2 * i] << 8 | wide[2 * i + 1]]);
      },
      [&] { judge(cmd.EraseChip(), fuzz::kEraseChip); },
      [&] {
        const auto bytes = pattern(64);
        uint8_t code = 0;
        const bool ok = cmd.TxROMBlock(code, 0x1000, CCmdSet::ConstBlock(bytes.data(), 64));
        if (!judge(ok, fuzz::kTxROM)) {
          Require(code == 0xFF);
          return;
        }
        Require(code == line->CodeOf(line->LastReplyFrame()));
        if (code == icTxROM) Require(Same(mem.code, 0x1000, bytes, 0, 64));
      },
      [&] {
        const uint16_t a = gen & 1 ? 0x1000 : 0xFFC0;
        std::array<uint8_t, 64> out;
        if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxROMBlock(a, b); }, out), fuzz::kRxROM)) return;
        Require(Same(out, 0, mem.code, a, 64));
      },
      [&] {
        std::array<uint8_t, 64> out;
        if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxExRAM(b, 0x8040); }, out), fuzz::kFetchExRAM))
          return;
        Require(Same(out, 0, mem.xram, 0x8040, 64));
      },
      [&] {
        const auto bytes = pattern(64);
        if (!judge(cmd.TxExRAM(0x8040, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTxExRAM)) return;
        Require(Same(mem.xram, 0x8040, bytes, 0, 64));
      },
      [&] {
        const uint8_t v = gen & 2;
        if (!judge(cmd.TxLockBits(v), fuzz::kTxLockBits)) return;
        Require(mem.lock == v);
      },
      [&] {
        uint8_t v = 0xC5;
        if (!judge(cmd.RxLockBits(v), fuzz::kFetchLockBits)) {
          Require(v == 0xC5);
          return;
        }
        Require(v == mem.lock);
      },
      [&] {
        std::array<uint8_t, 3> out;
        if (!judge(Checked<3>([&](std::span<uint8_t, 3> b) { return cmd.RxSignature(b); }, out), fuzz::kFetchSignature))
          return;
        Require(out == fuzz::kSignature);
      },
      [&] {
        uint32_t v = 0xDEADBEEF;
        if (!judge(cmd.RxVersion(v), fuzz::kRxVersion)) {
          Require(v == 0xDEADBEEF);
          return;
        }
        Require(v == fuzz::kVersion);
      },
      [&] {
        // As the download dialog does: erase, then the worker.
        image->fill(0xFF);
        for (uint32_t a : {0x0000u, 0x0040u, 0x1000u, 0xFFC0u}) {
          const auto bytes = pattern(64);
          std::copy(bytes.begin(), bytes.end(), image->begin() + a);
          ++gen;
        }
        if (!judge(cmd.EraseChip(), fuzz::kEraseChip)) return;
        TTxROM rom(cmd, *image);
        rom.Execute();
        Require(rom.IsFinished() && rom.GetAddress() <= TTxROM::kEnd);
        if (rom.GetSuccess()) {
          Require(mem.code == *image);
          return;
        }
        // Every block accepted at once over a clean line is a download done.
        bool accepted = true;
        for (uint32_t f = before + 1; f <= line->Frames(); ++f)
          if (line->CommandOf(f) == fuzz::kTxROM && line->CodeOf(f) != icTxROM) accepted = false;
        Require(!(accepted && clean()));
      },
  };

  const size_t first = data[0] % steps.size();
  for (size_t i = 0; i < 2 * steps.size(); ++i) {
    before = line->Frames();
    quiet = line->Quiet();
    const uint32_t start = clock.Tick();
    steps[(first + i) % steps.size()]();
    // No command waits without bound; a download of four blocks neither.
    Require(clock.Tick() - start <= 30000);
    ++gen;
  }
  return 0;
}
