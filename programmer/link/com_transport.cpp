/*
 * Wraps platform::SerialPort as a SerialLine and drives it for ComTransport. ComOpen takes a line
 * from opener_, configures it and purges it. The Com* calls then move single bytes, with time-outs
 * taken from state_.Timings. Received bytes come back as 0x100 | byte, so that 0 always means
 * nothing came. ComProbe uses the same opener but only opens and closes each port.
 */
#include "programmer/link/com_transport.h"

#include "platform/serial_port.h"
#include "programmer/link/poll_wait.h"

namespace zolvek {

namespace {

class SystemSerialLine final : public SerialLine {
public:
  // OpenAsFound leaves the device's settings and waiting input untouched; only Configure changes
  // them.
  bool Open(int n) { return port_.OpenAsFound(platform::ComPortDevice(n)); }
  // The rate is set by ComSetRate; until then the fastest, so nothing waits on it.
  bool Configure() override { return port_.MakeRaw(BaudTable[0]); }
  bool Write(const uint8_t* d, std::size_t n, std::size_t& w) override { return port_.Write(d, n, w); }
  bool Read(uint8_t* d, std::size_t n, uint32_t t, std::size_t& r) override { return port_.Read(d, n, t, r); }
  void PurgeRx() override { port_.PurgeRx(); }
  void PurgeTx() override { port_.PurgeTx(); }
  bool Close() override { return port_.Close(); }
  bool SetBaud(uint32_t baud) override { return port_.SetBaud(baud); }

private:
  platform::SerialPort port_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenSystemSerial(int n) {
  // Refused here because ComPortDevice needs n of at least 1.
  if (n < 1) return nullptr;
  auto line = std::make_unique<SystemSerialLine>();
  if (!line->Open(n)) return nullptr;
  return line;
}

ComTransport::ComTransport(LinkState& state, SerialOpener opener) : state_(state), opener_(std::move(opener)) {}

ComTransport::~ComTransport() { ComClose(); }

int ComTransport::ComOpen(int n) {
  // A second open leaves the current line as it is and reports 0.
  if (line_) return 0;
  line_ = opener_ ? opener_(n) : nullptr;
  if (!line_) return 0;
  if (!line_->Configure()) {
    // Closing here puts back the terminal state the line had when it was found.
    line_->Close();
    line_.reset();
    return 0;
  }
  // Bytes already waiting on a freshly opened line are dropped, so they cannot be taken as the
  // programmer's replies.
  ComPurge();
  return 1;
}

void ComTransport::ComClose() {
  if (line_) {
    // Both queues are purged, so output that has not yet gone out is dropped rather than sent.
    ComPurge();
    line_->Close();
  }
  line_.reset();
}

int ComTransport::ComPurge() {
  if (!line_) return 1;
  line_->PurgeTx();
  line_->PurgeRx();
  return 0;
}

int ComTransport::ComPurgeInput() {
  if (!line_) return 1;
  line_->PurgeRx();
  return 0;
}

int ComTransport::ComSetRate(int index) {
  if (!line_) return 0;
  // The result of SetBaud is not checked: the call gives 1 whenever the port is open.
  if (index >= 0 && index < static_cast<int>(BaudCount)) line_->SetBaud(BaudTable[index]);
  return 1;
}

void ComTransport::ComProbe() {
  for (int n = 1; n <= LinkState::ComPortCount; ++n) {
    auto line = opener_ ? opener_(n) : nullptr;
    // Each opened line is closed at once and dropped at the end of its pass.
    state_.ComPresent[n - 1] = line ? 1 : 0;
    if (line) line->Close();
  }
}

int ComTransport::ComSend(uint8_t byte) {
  if (!line_) return 0;
  std::size_t written = 0;
  return line_->Write(&byte, 1, written) && written == 1 ? 1 : 0;
}

uint16_t ComTransport::ComReceive(uint32_t waitCount) {
  if (!line_) return 0;
  // Makes waitCount + 1 read passes, for example one pass for 0. The counter is 64-bit so that the
  // largest waitCount still ends. The wait stops early on a read failure or when GoOnWaiting says
  // no.
  for (uint64_t pass = 0; pass <= waitCount; ++pass) {
    uint8_t byte = 0;
    std::size_t got = 0;
    if (!line_->Read(&byte, 1, state_.Timings.comPassMs, got)) return 0;
    if (got == 1) return static_cast<uint16_t>(0x100 | byte);
    if (!GoOnWaiting(state_)) return 0;
  }
  return 0;
}

uint16_t ComTransport::ComTakeWaiting() {
  if (!line_) return 0;
  uint8_t byte = 0;
  std::size_t got = 0;
  if (!line_->Read(&byte, 1, 0, got) || got != 1) return 0;
  return static_cast<uint16_t>(0x100 | byte);
}

// Sends "AT" and needs the answer 'O' within promptMs before the code byte is sent. Any other
// answer, or none, gives kStatusNoPrompt.
int ComTransport::ComCommand(uint8_t code) {
  if (!line_) return kStatusPortClosed;
  static constexpr uint8_t kPrompt[2] = {'A', 'T'};
  std::size_t written = 0;
  if (!line_->Write(kPrompt, 2, written) || written != 2) return kStatusNoPrompt;
  uint8_t answer = 0;
  std::size_t got = 0;
  if (!line_->Read(&answer, 1, state_.Timings.promptMs, got) || got != 1) return kStatusNoPrompt;
  if (answer != 'O') return kStatusNoPrompt;
  return ComSend(code) ? kStatusOk : kStatusNotSent;
}

bool ComTransport::DrainQuiet(uint32_t quietMs, uint32_t limitMs) {
  if (!line_) return false;
  // Each read waits up to quietMs. A silent read is reported as Wait, a byte as Done, and a failed
  // read as Fail.
  const bool quiet = DrainUntilQuiet(limitMs, [&] {
    uint8_t byte = 0;
    std::size_t got = 0;
    if (!line_->Read(&byte, 1, quietMs, got)) return Poll::Fail;
    return got == 0 ? Poll::Wait : Poll::Done;
  });
  // Input only: bytes we wrote may still be on their way out.
  line_->PurgeRx();
  return quiet;
}

}  // namespace zolvek
