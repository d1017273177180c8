// The COM transport on the system's serial ports, played by pseudo-terminals:
// the start-up probe finds the ports without touching them, and the link's
// own port is set up while open and left as found when closed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "programmer/link/com_transport.h"
#include "tests/support/pty_io.h"
#include "tests/support/scoped_env.h"

namespace zolvek {
namespace {

using vx930::testing::ScopedEnv;

// A pseudo-terminal whose slave side "another program" holds open, raw, with
// a time-out of its own.
class OwnedPty {
public:
  OwnedPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::ptsname(master_);
    owner_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (owner_ < 0) return;
    ::tcgetattr(owner_, &state_);
    ::cfmakeraw(&state_);
    ::cfsetispeed(&state_, B19200);
    ::cfsetospeed(&state_, B19200);
    state_.c_cc[VMIN] = 4;
    state_.c_cc[VTIME] = 9;
    ::tcsetattr(owner_, TCSANOW, &state_);
    ::tcgetattr(owner_, &state_);
  }
  ~OwnedPty() {
    if (owner_ >= 0) ::close(owner_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return owner_ >= 0; }
  const std::string& slave() const { return slave_; }
  int owner() const { return owner_; }
  // Input for the owner, waiting in the line.
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void ExpectAsFound() const {
    termios t{};
    ASSERT_EQ(::tcgetattr(owner_, &t), 0);
    EXPECT_EQ(t.c_iflag, state_.c_iflag);
    EXPECT_EQ(t.c_oflag, state_.c_oflag);
    EXPECT_EQ(t.c_cflag, state_.c_cflag);
    EXPECT_EQ(t.c_lflag, state_.c_lflag);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cc[VMIN], 4);
    EXPECT_EQ(t.c_cc[VTIME], 9);
  }

private:
  int master_ = -1;
  int owner_ = -1;
  std::string slave_;
  termios state_{};
};

TEST(ComProbe, FindsThePortsAndLeavesTheirSettingsAndInputAlone) {
  OwnedPty console, spare;
  ASSERT_TRUE(console.ok() && spare.ok());
  ScopedEnv com1("COM1", console.slave().c_str());
  ScopedEnv com2("COM2", spare.slave().c_str());
  ScopedEnv com3("COM3", "/dev/no-such-serial-port");
  ScopedEnv com4("COM4", "/dev/null");  // not a terminal
  console.Send({'l', 'o', 'g', 0x0D});

  LinkState state;
  ComTransport com(state);
  com.ComProbe();
  EXPECT_EQ(state.ComPresent, (std::array<int32_t, 4>{1, 1, 0, 0}));
  console.ExpectAsFound();
  spare.ExpectAsFound();
  EXPECT_EQ(vx930::testing::ReadFor(console.owner(), 4, 1000), (std::vector<uint8_t>{'l', 'o', 'g', 0x0D}));
  EXPECT_FALSE(com.IsOpen());
}

TEST(ComProbe, TheLinksPortIsRawWhileOpenAndAsFoundAfterAndOnlyOneMayHoldIt) {
  OwnedPty line;
  ASSERT_TRUE(line.ok());
  ScopedEnv com1("COM1", line.slave().c_str());
  LinkState state;
  {
    ComTransport com(state);
    ASSERT_EQ(com.ComOpen(1), 1);
    termios t{};
    ASSERT_EQ(::tcgetattr(line.owner(), &t), 0);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(com.ComSetRate(4), 1);  // 9600

    // A second link (another instance of the program) is refused the port;
    // its probe does not see it either.
    LinkState otherState;
    ComTransport other(otherState);
    EXPECT_EQ(other.ComOpen(1), 0);
    other.ComProbe();
    EXPECT_EQ(otherState.ComPresent[0], 0);

    com.ComClose();
    line.ExpectAsFound();
    ASSERT_EQ(com.ComOpen(1), 1);
  }  // closed by the transport's end
  line.ExpectAsFound();
}

}  // namespace
}  // namespace zolvek
