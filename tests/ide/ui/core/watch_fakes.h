// Fakes for the watch window's tests: emulator memories answering the list
// reads, and a WatchTarget over them; symbol lists built by hand.
#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ide/image/code_image.h"
#include "ide/image/omf_model.h"
#include "ide/link/ice_commands.h"
#include "ide/ui/core/watch_target.h"

namespace vx930::testing {

// Answers the three list reads from its memories and records each one;
// every other command fails.
class ListReadIce final : public IceCommands {
public:
  // One record per list read: the list's kind and the addresses in the order the model sent them,
  // which the tests compare to check which bytes a refresh asked for and in what order.
  struct Read {
    char kind;  // 'I' internal, 'K' 1 KB, 'X' external
    std::vector<uint16_t> addresses;
  };

  // These fail so that any command besides the three list reads ends in an error the test can see.
  bool ResetICE() override { return false; }
  bool RunICE() override { return false; }
  bool StepICE() override { return false; }
  bool RunRange(uint16_t, uint16_t) override { return false; }
  bool StopICE() override { return false; }
  bool BusyCheck(uint8_t&) override { return false; }
  bool TxBrkPnt(const BreakPointRec*, int) override { return false; }
  bool ClearBrkPnt() override { return false; }
  bool RxSFR(uint8_t*) override { return false; }
  bool TxSFR(const uint8_t*, int) override { return false; }
  bool RxInRAM(uint8_t*, uint8_t) override { return false; }
  bool TxInRAM(uint8_t, const uint8_t*) override { return false; }
  bool Rx1kRAM(uint8_t*, uint16_t) override { return false; }
  bool Tx1kRAM(uint16_t, const uint8_t*) override { return false; }
  bool Tx1kByte(uint16_t, uint8_t) override { return false; }

  // Each address byte indexes the 256-byte iram directly, so no value can fall outside it; out is
  // filled before Record decides, so a failed read still leaves bytes in out.
  bool RxInRAMList(const uint8_t* a, uint8_t* out, int n) override {
    Read r{'I', {}};
    for (int i = 0; i < n; ++i) {
      r.addresses.push_back(a[i]);
      out[i] = iram[a[i]];
    }
    return Record(r);
  }
  // Addresses come as big-endian pairs, high byte first: bytes 0x03 0xFF give 0x3FF. out is filled
  // at the address modulo 1024 before the refusal check below.
  bool Rx1kRAMList(const uint8_t* a, uint8_t* out, int n) override {
    Read r{'K', {}};
    for (int i = 0; i < n; ++i) {
      const uint16_t address = static_cast<uint16_t>(a[2 * i] << 8 | a[2 * i + 1]);
      r.addresses.push_back(address);
      out[i] = ram1k[address & 0x3FF];
    }
    // A board refuses a list that holds an address past its 1 KB RAM.
    for (uint16_t address : r.addresses)
      if (address > 0x3FF) {
        // A refused list is still logged, so a test can see it was sent, and it fails whatever
        // failKind says.
        reads.push_back(r);
        return false;
      }
    return Record(r);
  }
  // The board reports itself never ready only while busyForever is set; SetReadyWait ignores its
  // callback.
  bool NotReady() const override { return busyForever; }
  void SetReadyWait(std::function<void()>) override {}

  // Same big-endian pairs as the 1 KB list, but over the full 64 KB, so every 16-bit address is in
  // range.
  bool RxExRAMList(const uint8_t* a, uint8_t* out, int n) override {
    Read r{'X', {}};
    for (int i = 0; i < n; ++i) {
      const uint16_t address = static_cast<uint16_t>(a[2 * i] << 8 | a[2 * i + 1]);
      r.addresses.push_back(address);
      out[i] = xram[address];
    }
    return Record(r);
  }

  // Sizes match each memory's address width: 8 bits, 10 bits and 16 bits.
  std::array<uint8_t, 256> iram{};
  std::array<uint8_t, 1024> ram1k{};
  std::array<uint8_t, 65536> xram{};
  // Every list read in call order, failed ones included.
  std::vector<Read> reads;
  // The kinds are 'I', 'K' and 'X', so the default 0 fails none.
  char failKind = 0;  // list reads of this kind fail
  bool busyForever = false;  // every list read fails, the board never ready

private:
  // Logs the read first, then fails it when its kind is failKind or the board is busy for ever.
  bool Record(const Read& r) {
    reads.push_back(r);
    return r.kind != failKind && !busyForever;
  }
};

// A target whose answers the tests set field by field; Ice gives nullptr when linked is false,
// which stands for no link.
class FakeWatchTarget final : public WatchTarget {
public:
  bool TargetRunning() const override { return running; }
  IceCommands* Ice() const override { return linked ? ice : nullptr; }
  // Counts the questions so a test can check that a running target is never asked.
  bool IsPCAtMovx() const override {
    ++movxQuestions;
    return atMovx;
  }
  // Logs each request, then refuses when there is no code or the range runs past kCodeSize;
  // address is checked first, so kCodeSize - address cannot wrap.
  bool GetCodeBytes(uint32_t address, uint8_t* destination, uint32_t count) const override {
    codeReads.push_back({address, count});
    if (!hasCode || address >= kCodeSize || count > kCodeSize - address) return false;
    std::memcpy(destination, code.data() + address, count);
    return true;
  }
  // Only PSW (0xD0) and TCON (0x88) have a value here; every other SFR fails.
  bool GetSFRValue(uint32_t sfrAddress, uint8_t& value) const override {
    if (sfrAddress != 0xD0 && sfrAddress != 0x88) return false;
    value = sfrAddress == 0xD0 ? psw : tcon;
    return true;
  }
  void ShowProcedure(const std::string& name) override { shownProcedures.push_back(name); }

  IceCommands* ice = nullptr;
  bool linked = true;
  bool running = false;
  bool atMovx = false;
  mutable int movxQuestions = 0;
  bool hasCode = true;
  CodeImage code{};
  // mutable because GetCodeBytes is const and still logs.
  mutable std::vector<std::pair<uint32_t, uint32_t>> codeReads;
  uint8_t psw = 0;
  uint8_t tcon = 0;
  std::vector<std::string> shownProcedures;
};

// A linked symbol list that owns its records.
class SymbolList {
public:
  // Appends a record, then relinks every Next pointer in order; the deque keeps earlier records in
  // place on push_back, so the links stay valid. Returns *this so Adds chain.
  SymbolList& Add(MemorySpace space, uint16_t address, OmfTypeIndex type, const std::string& name) {
    OmfSymbol s;
    s.Space = space;
    s.Address = address;
    s.TypeIndex = type;
    s.Name = name;
    s.NameLen = static_cast<uint8_t>(name.size());
    symbols_.push_back(s);
    for (std::size_t i = 0; i + 1 < symbols_.size(); ++i) symbols_[i].Next = &symbols_[i + 1];
    return *this;
  }
  // An empty list gives nullptr, the same as the tests pass for no list.
  const OmfSymbol* Head() const { return symbols_.empty() ? nullptr : &symbols_.front(); }

private:
  std::deque<OmfSymbol> symbols_;
};

}  // namespace vx930::testing
