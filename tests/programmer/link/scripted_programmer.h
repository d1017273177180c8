// A scripted programmer at the far end of a link, on virtual time.
//
// The script is a list of steps: bytes the host must send next, bytes the
// programmer then answers (on time or late), a change of its line rate, a
// pulled cable. Bytes the host sends that the script does not expect are
// recorded as errors, so a test that ends with Errors() empty and Finished()
// has checked every byte the host sent. The same script drives the COM line,
// the parallel port (through platform::FakePortAccess) and the USB library
// (through a fake D2XX table), so a test can run one exchange on each link.
//
// What the host did on the line is kept with its virtual time (Events()):
// each byte the programmer heard, each byte sent at a rate other than the
// one the programmer listens at (which it cannot make out, so it is dropped
// as noise, visibly), each change of the host's rate and each purge of the
// host's input. Tests read the order and spacing of the exchange from it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fake_port_access.h"
#include "programmer/link/com_transport.h"
#include "programmer/link/d2xx.h"
#include "tests/support/hex_bytes.h"

namespace zolvek::testing {

using Bytes = std::vector<uint8_t>;
using vx930::testing::Hex;

class ScriptedProgrammer {
public:
  explicit ScriptedProgrammer(platform::VirtualClock& clock) : clock_(clock) {}

  // --- Script ---
  ScriptedProgrammer& Expect(const Bytes& bytes);
  ScriptedProgrammer& Reply(const Bytes& bytes, uint32_t delayMs = 0);
  // "AT" answered with 'O', then the letter and its parameters.
  ScriptedProgrammer& Command(uint8_t letter, const Bytes& params = {});
  // "AT" answered with something else (or nothing: answer < 0).
  ScriptedProgrammer& BadPrompt(int answer);
  // Bytes the host may send only after it has read every byte the
  // programmer sent before them (an answer to a byte, not a request for it).
  ScriptedProgrammer& ExpectOnceRead(const Bytes& bytes);
  // Each byte echoed as it comes.
  ScriptedProgrammer& Echo(const Bytes& bytes);
  // From here the programmer listens and speaks at this rate (COM).
  ScriptedProgrammer& Rate(uint32_t baud);
  // From here the cable is pulled: COM reads and writes fail, the LPT pins
  // read low, the USB library fails every call.
  ScriptedProgrammer& PullCable();
  // From here the programmer takes no byte (COM writes fail, LPT pin 15
  // stays low, the USB transmit queue never empties); it still answers.
  // forMs: only for that long (0: for good).
  ScriptedProgrammer& StopTaking(uint32_t forMs = 0);

  // --- Host side (the adapters) ---
  void HostWrites(uint8_t byte, uint32_t hostBaud = 0);
  // The host moved its end of the line to another rate (COM).
  void HostRate(uint32_t baud);
  // Bytes due by now.
  std::size_t Due();
  uint8_t Take();
  uint8_t Peek() const;
  // Milliseconds until the next byte in flight is due, or -1.
  int64_t NextDueIn();
  // Drops the bytes already arrived (those in flight still come).
  void PurgeArrived();
  bool Pulled() const { return pulled_; }
  bool Refusing() {
    RunSteps();
    return refusing_ || static_cast<int32_t>(clock_.Tick() - refuseUntil_) < 0;
  }

  // --- Checks ---
  struct HostEvent {
    enum Kind { Heard, Noise, Rate, Purge } kind;
    uint32_t at;  // virtual milliseconds
    uint32_t value;  // the byte (Heard, Noise) or the host's new rate (Rate)
    uint32_t baud;  // the host's rate when it sent the byte; 0 on LPT and USB
  };
  const std::vector<HostEvent>& Events() const { return events_; }
  const Bytes& Heard() const { return heard_; }
  // When each byte of Heard() came, index for index.
  std::vector<uint32_t> HeardTimes() const;
  // The host's rate at each prompt 'A' it sent, heard or not.
  std::vector<uint32_t> PromptRates() const;
  const std::vector<std::string>& Errors() const { return errors_; }
  bool Finished();
  int Purges() const { return purges_; }
  void CountPurge() { ++purges_; }
  void AddError(std::string error) { errors_.push_back(std::move(error)); }

  platform::VirtualClock& Clock() { return clock_; }

private:
  struct Step {
    enum Kind { ExpectByte, ReplyBytes, SetRate, Pull, Refuse } kind;
    uint8_t byte = 0;
    Bytes bytes;
    uint32_t delay = 0;
    uint32_t baud = 0;
    bool onceRead = false;  // ExpectByte: only after every reply was read
  };
  struct InFlight {
    uint8_t value;
    uint32_t due;
  };
  void RunSteps();

  platform::VirtualClock& clock_;
  std::deque<Step> script_;
  std::deque<InFlight> rx_;  // toward the host
  Bytes heard_;
  std::vector<HostEvent> events_;
  std::vector<std::string> errors_;
  uint32_t baud_ = 0;  // 0: any rate
  bool pulled_ = false;
  bool refusing_ = false;
  uint32_t refuseUntil_ = 0;  // taking again from this tick
  int purges_ = 0;
};

// The COM line onto a scripted programmer; the opener hands out one line
// for port `port` and refuses the others.
class ScriptedLine final : public SerialLine {
public:
  explicit ScriptedLine(ScriptedProgrammer& p) : p_(p) {}
  bool Write(const uint8_t* data, std::size_t n, std::size_t& written) override;
  bool Read(uint8_t* data, std::size_t n, uint32_t timeoutMs, std::size_t& received) override;
  void PurgeRx() override;
  void PurgeTx() override {}
  bool Close() override { return true; }
  bool SetBaud(uint32_t baud) override;

private:
  ScriptedProgrammer& p_;
  uint32_t baud_ = BaudTable[0];
};
SerialOpener ScriptedOpener(ScriptedProgrammer& p, int port = 1);

// The programmer's end of the parallel cable. It raises pin 13 while it
// has a byte for the host and drives that byte onto the data lines only
// while the host holds pin 14 low; the byte is taken when pin 14 goes high
// again. A byte the host strobes (pin 1) while its data lines are turned to
// input (control bit 5, read from the port when one is given) never reaches
// the programmer and is an error of the script.
class ScriptedLptDevice final : public platform::FakePortAccess::Device {
public:
  explicit ScriptedLptDevice(ScriptedProgrammer& p, const platform::FakePortAccess* port = nullptr)
      : p_(p), port_(port) {}
  bool InputPin(int pin) override;
  uint8_t DataLines() override;
  void PinChanged(int pin, bool high) override;
  void DataWritten(uint8_t value) override { latch_ = value; }
  // Pin 15 low: the programmer withholds ready.
  void HoldBusy(bool busy) { busy_ = busy; }

  // Every change of an output pin the host made, with its time.
  struct PinEvent {
    int pin;
    bool high;
    uint32_t at;
  };
  const std::vector<PinEvent>& Pins() const { return pins_; }
  void ForgetPins() { pins_.clear(); }

private:
  ScriptedProgrammer& p_;
  const platform::FakePortAccess* port_;
  std::vector<PinEvent> pins_;
  uint8_t latch_ = 0;
  bool strobeLow_ = false;
  bool ackLow_ = false;
  bool busy_ = false;
};

// A D2XX library in the process: attached devices by description, the
// programmer behind the one that matches. Only one may exist at a time.
class FakeD2xx {
public:
  static constexpr FT_STATUS kIoError = 4;

  explicit FakeD2xx(ScriptedProgrammer* p, std::vector<std::string> descriptions = {kProgrammerDescription});
  ~FakeD2xx();
  const D2xxApi& Api() const { return api_; }

  void FailList(int index) { failList_ = index; }
  void FailOpen(int index) { failOpen_ = index; }
  void FailCount(bool fail) { failCount_ = fail; }
  // FT_Write takes fewer bytes than asked.
  void ShortWrites(bool s) { shortWrites_ = s; }
  int Opens() const { return opens_; }
  std::vector<int> Closed() const { return closed_; }
  int Resets() const { return resets_; }
  std::vector<uint32_t> Purges() const { return purgeMasks_; }
  int Calls() const { return calls_; }

private:
  static FakeD2xx* current_;
  static FT_STATUS Write(FT_HANDLE, void*, FT_DWORD, FT_DWORD*);
  static FT_STATUS Read(FT_HANDLE, void*, FT_DWORD, FT_DWORD*);
  static FT_STATUS Open(int, FT_HANDLE*);
  static FT_STATUS ListDevices(void*, void*, FT_DWORD);
  static FT_STATUS Close(FT_HANDLE);
  static FT_STATUS ResetDevice(FT_HANDLE);
  static FT_STATUS Purge(FT_HANDLE, uint32_t);
  static FT_STATUS SetTimeouts(FT_HANDLE, uint32_t, uint32_t);
  static FT_STATUS GetQueueStatus(FT_HANDLE, FT_DWORD*);
  static FT_STATUS GetStatus(FT_HANDLE, FT_DWORD*, FT_DWORD*, FT_DWORD*);
  bool Programmer(FT_HANDLE h) const;

  ScriptedProgrammer* p_;
  std::vector<std::string> descriptions_;
  D2xxApi api_;
  std::vector<int> handles_;  // handle value - 1 = device index
  int failList_ = -1;
  int failOpen_ = -1;
  bool failCount_ = false;
  bool shortWrites_ = false;
  int opens_ = 0;
  std::vector<int> closed_;
  int resets_ = 0;
  std::vector<uint32_t> purgeMasks_;
  int calls_ = 0;
};

}  // namespace zolvek::testing
