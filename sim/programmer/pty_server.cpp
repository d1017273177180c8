#include "sim/programmer/pty_server.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "sim/common/pty.h"

namespace sim::programmer {

namespace {

constexpr int kIdleMs = 50;

// Bytes the host wrote that the master has not read yet (0 when unknown).
int InputPending(int master) {
  int n = 0;
  return ::ioctl(master, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace

PtyServer::PtyServer(Programmer& programmer, bool checkRate) : programmer_(programmer), checkRate_(checkRate) {}

PtyServer::~PtyServer() { Close(); }

void PtyServer::Close() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PtyServer::Open(std::string* error) {
  Close();
  return sim::OpenRawPty(B9600, &master_, &slavePath_, error);
}

bool PtyServer::Serve(const std::atomic<bool>& stop, std::string* error) {
  if (master_ < 0) {
    if (error) *error = "not open";
    return false;
  }
  uint8_t buf[4096];
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastTraffic{};
  while (!stop.load()) {
    const uint32_t hostRate = checkRate_ ? sim::PtyHostRate(master_) : 0;
    // Sampled with nothing waiting to be read, the rate is the one the next
    // bytes were written at, or the one before the host's next change.
    if (checkRate_ && InputPending(master_) == 0) quietRate_ = hostRate;
    if (outSent_ == out_.size()) {
      out_.assign(buf, buf + programmer_.HostRead(buf, sizeof buf, hostRate));
      outSent_ = 0;
    }
    const size_t sentBefore = outSent_;
    bool hostGone = !sim::WritePending(master_, out_, outSent_);
    if (outSent_ != sentBefore) lastTraffic = Clock::now();

    // Wait to the microsecond: a paced byte at 115200 is due in 87 us, and
    // rounding that up to a millisecond made every echoed byte ten times
    // slower than the wire.
    Micros timeoutUs = Micros{kIdleMs} * 1000;
    if (auto us = programmer_.UsUntilOutput()) timeoutUs = std::min(timeoutUs, *us);
    if (outSent_ < out_.size()) timeoutUs = std::min<Micros>(timeoutUs, 1000);
    if (spinUs_ && (timeoutUs <= spinUs_ || Clock::now() - lastTraffic < std::chrono::microseconds(spinUs_)))
      timeoutUs = 0;
    const timespec timeout{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000};
    pollfd p{master_, POLLIN, 0};
    const int r = ::ppoll(&p, 1, &timeout, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (error) *error = sim::SysError("poll");
      return false;
    }
    if (r == 0) continue;
    if (p.revents & POLLIN) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        // A pty reports only the rate the host has now, and the host moves
        // it right after its rate code: read late (this thread waiting for
        // a processor), the code, or the code and the prompt that follows at
        // the new rate, come after the change. So each byte is heard at the
        // rate the host had when nothing was waiting while the programmer
        // still listens there (the code, which moves it), else at the rate
        // the host has now.
        const uint32_t now = checkRate_ ? sim::PtyHostRate(master_) : 0;
        for (ssize_t i = 0; i < n; ++i) {
          uint32_t rate = now;
          if (checkRate_ && quietRate_ != 0 && quietRate_ == programmer_.ListeningBaud()) rate = quietRate_;
          programmer_.HostWrite(buf + i, 1, rate);
        }
        lastTraffic = Clock::now();
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      hostGone = true;
    }
    if (hostGone || (p.revents & (POLLHUP | POLLERR))) {
      outSent_ = out_.size();
      quietRate_ = 0;  // the next host starts at a rate of its own
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    }
  }
  return true;
}

}  // namespace sim::programmer
