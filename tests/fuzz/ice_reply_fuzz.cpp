// Fuzzes the command set and the download against a board that is late,
// loses frames and spoils replies, on a line modelled as the link sees it
// (tests/fuzz/plain_ice_board.h). The input is the board's script.
//
// Oracles, independent of the command set:
//  - every frame the host sends is well formed (the line aborts otherwise);
//  - a command that reports success took the reply to a frame it sent itself,
//    whole, never one left over from an earlier request, nor one spoiled on
//    the way (refused as its checksum fails, whatever byte was changed), nor
//    one whose Code is not its command's (another command's Code with the
//    checksum right: refused by the Code alone), except where the Code is the
//    answer (a busy check's state, a program block's answer);
//  - a command whose exchange was answered cleanly and on time (every frame
//    it sent carried out and answered whole, unspoiled, not late, with no
//    earlier reply still to come when it began) reports success;
//  - what it reports equals what the plain board holds: read data, the busy
//    status of that very poll, a write's bytes now in the board's memory, a
//    program block said to be accepted in code memory, and after a download
//    reported complete, the whole code memory equal to the image;
//  - a read that fails leaves the caller's buffer as it was;
//  - every command ends within a bound of (virtual) time.
// A failure names its check, the step and the reply taken.
//
// Input: byte 0 picks the command to start with; the rest is the script.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// What a failed check prints besides its name: where the run was.
struct Facts {
  const char* step = "";
  size_t stepIndex = 0;
  uint8_t gen = 0;
  uint32_t before = 0;  // frames the board had received when the step began
  bool quiet = true;  // no reply was still to come when the step began
  const fuzz::PlainLine* line = nullptr;
  uint32_t startTick = 0;
};

void PrintFrame(const fuzz::PlainLine& line, uint32_t f) {
  std::fprintf(stderr, "frame %u: command %02X, reply Code %02X%s%s%s\n", f, line.CommandOf(f), line.CodeOf(f),
               line.WrongCode(f) ? " (wrong Code)" : "", line.Spoiled(f) ? " (spoiled)" : "",
               line.Done(f) ? "" : " (lost)");
}

[[noreturn]] void Fail(const char* check, const Facts& facts) {
  const fuzz::PlainLine& line = *facts.line;
  std::fprintf(stderr, "ice reply oracle: %s\n", check);
  std::fprintf(stderr,
               "  step %zu %s, generation %u, %u ms in, frames %u to %u, behind a reply still to come: %s, "
               "clean: %s\n",
               facts.stepIndex, facts.step, facts.gen, platform::CurrentClock().Tick() - facts.startTick,
               facts.before + 1, line.Frames(), facts.quiet ? "no" : "yes",
               facts.quiet && line.CleanAfter(facts.before) ? "yes" : "no");
  std::fprintf(stderr, "  reply taken: ");
  if (const uint32_t f = line.LastReplyFrame())
    PrintFrame(line, f);
  else
    std::fprintf(stderr, "none whole\n");
  // The step's frames, the last few of a long one.
  for (uint32_t f = std::max(facts.before + 1, line.Frames() > 8 ? line.Frames() - 7 : 1u); f <= line.Frames(); ++f) {
    std::fprintf(stderr, "  ");
    PrintFrame(line, f);
  }
  std::abort();
}

// Runs f over a buffer filled with a sentinel; a failure must not touch it.
template <size_t N, typename Require>
bool Checked(const std::function<bool(std::span<uint8_t, N>)>& f, std::array<uint8_t, N>& buf, Require require) {
  buf.fill(0xC5);
  const bool ok = f(buf);
  if (!ok)
    for (uint8_t b : buf) require(b == 0xC5, "a read that fails leaves the buffer as it was");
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

  Facts facts;
  facts.line = line;
  auto require = [&](bool ok, const char* check) {
    if (!ok) Fail(check, facts);
  };

  // Each step writes data of its own generation, so stale data cannot pass
  // for new.
  uint8_t& gen = facts.gen;
  gen = 1;
  auto pattern = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + gen * 13);
    return b;
  };
  const uint32_t& before = facts.before;
  // The reply taken was to a frame of this step, with the command expected,
  // came as the board sent it, and carried its command's Code (where the
  // Code is not the answer itself).
  auto own = [&](uint8_t command) {
    const uint32_t f = line->LastReplyFrame();
    require(f > before, "a success took a whole reply to a frame of its own step");
    require(line->CommandOf(f) == command, "a success took the reply to its own command");
    require(line->Done(f), "a success took a reply the board sent");
    require(!line->Spoiled(f), "a success took no spoiled reply");
    require(command == fuzz::kTxROM || !line->WrongCode(f), "a success took no reply with another Code");
  };
  // The step's exchange was answered cleanly and on time (vacuously so when
  // it sent nothing: a command must not fail without trying).
  auto clean = [&] { return facts.quiet && line->CleanAfter(before); };
  // A command's result: success took its own reply, and a clean exchange
  // succeeds. Returns ok.
  auto judge = [&](bool ok, uint8_t command) {
    if (ok)
      own(command);
    else
      require(!clean(), "a command answered cleanly and on time succeeds");
    return ok;
  };

  const std::vector<uint8_t> in{0x30, 0x31, 0x32, 0x7F, 0x80, 0xFF, 0x00};
  const std::vector<uint8_t> wide{0x00, 0x10, 0x03, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x01, 0x23, 0x02, 0x00, 0x00, 0x01};
  auto image = std::make_unique<CodeImage>();

  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"ResetICE", [&] { judge(cmd.ResetICE(), fuzz::kReset); }},
      {"RunICE", [&] { judge(cmd.RunICE(), fuzz::kRun); }},
      {"StepICE", [&] { judge(cmd.StepICE(), fuzz::kStep); }},
      {"RunRange", [&] { judge(cmd.RunRange(0x0100, 0x01FF), fuzz::kRunRange); }},
      {"StopICE", [&] { judge(cmd.StopICE(), fuzz::kStop); }},
      {"BusyCheck",
       [&] {
         uint8_t status = 0;
         if (!judge(cmd.BusyCheck(status), fuzz::kBusyCheck)) return;
         require(status == line->StatusOf(line->LastReplyFrame()), "a busy check says the state the board gave");
       }},
      {"TxBrkPnt",
       [&] {
         const std::array<BreakPointRec, BreakPointCount> bps = {BreakPointRec{0x1234, 1, gen},
                                                                 BreakPointRec{0x0100, 0, 254}};
         if (!judge(cmd.TxBrkPnt(bps, BreakPointCount), fuzz::kTxBrkPnt)) return;
         require(mem.breakpoints[3] == static_cast<uint8_t>(gen + 1), "the breakpoints sent are the board's");
       }},
      {"ClearBrkPnt", [&] { judge(cmd.ClearBrkPnt(), fuzz::kClearBrkPnt); }},
      {"RxSFR",
       [&] {
         std::array<uint8_t, 58> out;
         if (!judge(Checked<58>([&](std::span<uint8_t, 58> b) { return cmd.RxSFR(b); }, out, require), fuzz::kFetchSFR))
           return;
         require(out == mem.sfr, "the SFR block read is the board's");
       }},
      {"TxSFR",
       [&] {
         const auto bytes = pattern(58);
         if (!judge(cmd.TxSFR(bytes), fuzz::kTxSFR)) return;
         require(Same(mem.sfr, 0, bytes, 0, 58), "the SFR block written is the board's");
       }},
      {"RxInRAM",
       [&] {
         const uint8_t s = static_cast<uint8_t>(gen * 64);
         std::array<uint8_t, 64> out;
         if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxInRAM(b, s); }, out, require), fuzz::kFetchInRAM))
           return;
         require(Same(out, 0, mem.iram, s, 64), "the internal RAM read is the board's");
       }},
      {"TxInRAM",
       [&] {
         const auto bytes = pattern(64);
         const uint16_t a = static_cast<uint16_t>((gen & 3) * 64);
         if (!judge(cmd.TxInRAM(a, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTxInRAM)) return;
         require(Same(mem.iram, a, bytes, 0, 64), "the internal RAM written is the board's");
       }},
      {"Rx1kRAM",
       [&] {
         const uint16_t a = static_cast<uint16_t>((gen * 64) & 0x3C0);
         std::array<uint8_t, 64> out;
         if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.Rx1kRAM(b, a); }, out, require), fuzz::kFetch1kRAM))
           return;
         require(Same(out, 0, mem.ram1k, a, 64), "the 1 KB RAM read is the board's");
       }},
      {"Tx1kRAM",
       [&] {
         const auto bytes = pattern(64);
         const uint16_t a = static_cast<uint16_t>((gen * 64) & 0x3C0);
         if (!judge(cmd.Tx1kRAM(a, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTx1kRAM)) return;
         require(Same(mem.ram1k, a, bytes, 0, 64), "the 1 KB RAM written is the board's");
       }},
      {"Tx1kByte",
       [&] {
         if (!judge(cmd.Tx1kByte(0x0123, gen), fuzz::kTx1kRAM)) return;
         require(mem.ram1k[0x123] == gen, "the 1 KB RAM byte written is the board's");
       }},
      {"RxInRAMList",
       [&] {
         std::array<uint8_t, 7> out;
         if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.RxInRAMList(in, b, 7); }, out, require),
                    fuzz::kFetchInRAMList))
           return;
         for (size_t i = 0; i < 7; ++i) require(out[i] == mem.iram[in[i]], "the internal RAM list read is the board's");
       }},
      {"Rx1kRAMList",
       [&] {
         std::array<uint8_t, 7> out;
         if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.Rx1kRAMList(wide, b, 7); }, out, require),
                    fuzz::kFetch1kRAMList))
           return;
         for (size_t i = 0; i < 7; ++i)
           require(out[i] == mem.ram1k[(wide[2 * i] << 8 | wide[2 * i + 1]) & 0x3FF],
                   "the 1 KB RAM list read is the board's");
       }},
      {"RxExRAMList",
       [&] {
         std::array<uint8_t, 7> out;
         if (!judge(Checked<7>([&](std::span<uint8_t, 7> b) { return cmd.RxExRAMList(wide, b, 7); }, out, require),
                    fuzz::kFetchExRAMList))
           return;
         for (size_t i = 0; i < 7; ++i)
           require(out[i] == mem.xram[wide[2 * i] << 8 | wide[2 * i + 1]], "the external RAM list read is the board's");
       }},
      {"EraseChip", [&] { judge(cmd.EraseChip(), fuzz::kEraseChip); }},
      {"TxROMBlock",
       [&] {
         const auto bytes = pattern(64);
         uint8_t code = 0;
         const bool ok = cmd.TxROMBlock(code, 0x1000, CCmdSet::ConstBlock(bytes.data(), 64));
         if (!judge(ok, fuzz::kTxROM)) {
           require(code == 0xFF, "a program block not answered has the answer 0xFF");
           return;
         }
         require(code == line->CodeOf(line->LastReplyFrame()), "a program block's answer is the board's");
         if (code == icTxROM) require(Same(mem.code, 0x1000, bytes, 0, 64), "a block accepted is in code memory");
       }},
      {"RxROMBlock",
       [&] {
         const uint16_t a = gen & 1 ? 0x1000 : 0xFFC0;
         std::array<uint8_t, 64> out;
         if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxROMBlock(a, b); }, out, require), fuzz::kRxROM))
           return;
         require(Same(out, 0, mem.code, a, 64), "the code block read is the board's");
       }},
      {"RxExRAM",
       [&] {
         std::array<uint8_t, 64> out;
         if (!judge(Checked<64>([&](CCmdSet::Block b) { return cmd.RxExRAM(b, 0x8040); }, out, require),
                    fuzz::kFetchExRAM))
           return;
         require(Same(out, 0, mem.xram, 0x8040, 64), "the external RAM read is the board's");
       }},
      {"TxExRAM",
       [&] {
         const auto bytes = pattern(64);
         if (!judge(cmd.TxExRAM(0x8040, CCmdSet::ConstBlock(bytes.data(), 64)), fuzz::kTxExRAM)) return;
         require(Same(mem.xram, 0x8040, bytes, 0, 64), "the external RAM written is the board's");
       }},
      {"TxLockBits",
       [&] {
         const uint8_t v = gen & 2;
         if (!judge(cmd.TxLockBits(v), fuzz::kTxLockBits)) return;
         require(mem.lock == v, "the lock bits written are the board's");
       }},
      {"RxLockBits",
       [&] {
         uint8_t v = 0xC5;
         if (!judge(cmd.RxLockBits(v), fuzz::kFetchLockBits)) {
           require(v == 0xC5, "a lock bit read that fails leaves the value as it was");
           return;
         }
         require(v == mem.lock, "the lock bits read are the board's");
       }},
      {"RxSignature",
       [&] {
         std::array<uint8_t, 3> out;
         if (!judge(Checked<3>([&](std::span<uint8_t, 3> b) { return cmd.RxSignature(b); }, out, require),
                    fuzz::kFetchSignature))
           return;
         require(out == fuzz::kSignature, "the signature read is the board's");
       }},
      {"RxVersion",
       [&] {
         uint32_t v = 0xDEADBEEF;
         if (!judge(cmd.RxVersion(v), fuzz::kRxVersion)) {
           require(v == 0xDEADBEEF, "a version read that fails leaves the value as it was");
           return;
         }
         require(v == fuzz::kVersion, "the version read is the board's");
       }},
      {"download",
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
         require(rom.IsFinished() && rom.GetAddress() <= TTxROM::kEnd, "a download ends within the image");
         if (rom.GetSuccess()) {
           require(mem.code == *image, "a download reported complete left the image in code memory");
           return;
         }
         // Every block accepted at once over a clean line is a download done.
         bool accepted = true;
         for (uint32_t f = before + 1; f <= line->Frames(); ++f)
           if (line->CommandOf(f) == fuzz::kTxROM && line->CodeOf(f) != icTxROM) accepted = false;
         require(!(accepted && clean()), "a download whose every block was accepted on a clean line succeeds");
       }},
  };

  const size_t first = data[0] % steps.size();
  for (size_t i = 0; i < 2 * steps.size(); ++i) {
    const Step& step = steps[(first + i) % steps.size()];
    facts.step = step.name;
    facts.stepIndex = i;
    facts.before = line->Frames();
    facts.quiet = line->Quiet();
    facts.startTick = clock.Tick();
    step.run();
    // No command waits without bound; a download of four blocks neither.
    if (clock.Tick() - facts.startTick > 30000) Fail("every command ends within 30 s", facts);
    ++gen;
  }
  return 0;
}
