// The pty server in process, paced on the real clock: whether it sleeps or
// spins between bytes, no reply leaves before its wire time.
#include "sim/programmer/pty_server.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/pty_io.h"

namespace sim::programmer {
namespace {

using Steady = std::chrono::steady_clock;

class PacedPtyServer : public ::testing::TestWithParam<Micros> {};

TEST_P(PacedPtyServer, RepliesNoSoonerThanTheWireAllowsAndStopsWhenAsked) {
  EngineConfig config;
  config.pace = true;  // 9600: a byte takes 1042 us each way
  const auto origin = Steady::now();
  Programmer programmer(config, [origin] {
    return static_cast<Micros>(std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - origin).count());
  });
  PtyServer server(programmer);
  server.SetSpinUs(GetParam());
  std::string error;
  ASSERT_TRUE(server.Open(&error)) << error;
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Serve(stop, &error); });
  // A failed assertion returns early: the server still stops and is joined.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } joiner{stop, serving};

  const int fd = vx930::testing::OpenRawPty(server.SlavePath(), B9600);
  ASSERT_GE(fd, 0);

  // Each prompt is two bytes in and one out: three byte times at the least.
  // 'V' (idle) ends each command without a reply. The wait for the answer is
  // a bound against a hang only: a loaded machine may keep the server's
  // thread from a processor for a while, which makes an answer later, never
  // sooner.
  for (int round = 0; round < 5; ++round) {
    const auto sent = Steady::now();
    auto took = [&] { return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - sent).count(); };
    ASSERT_EQ(::write(fd, "AT", 2), 2);
    uint8_t reply = 0;
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 5000), 0) << "round " << round << ": no answer to the prompt in " << took() << " us";
    ASSERT_EQ(::read(fd, &reply, 1), 1) << "round " << round;
    const auto us = took();
    EXPECT_EQ(reply, 'O') << "round " << round << " after " << us << " us";
    EXPECT_GE(us, 3 * 1042) << "round " << round;
    ASSERT_EQ(::write(fd, "V", 1), 1);
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(SleepingOrSpinning, PacedPtyServer, ::testing::Values(Micros{0}, Micros{2000}));

// The host's rate code goes out at the old rate and its next prompt at the
// new one; a server that reads both only after the change (its thread
// waiting for a processor) must still hear the code at the old rate and the
// prompt at the new. A host that moves to a rate the programmer does not
// listen at is not heard.
TEST(PtyServerRates, BytesReadAfterARateChangeAreHeardAtTheRateTheyWereSentAt) {
  Programmer programmer;
  PtyServer server(programmer);
  std::string error;
  ASSERT_TRUE(server.Open(&error)) << error;
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Serve(stop, &error); });
  // A failed assertion returns early: the server still stops and is joined.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } joiner{stop, serving};
  const int fd = vx930::testing::OpenRawPty(server.SlavePath(), B9600);
  ASSERT_GE(fd, 0);
  auto setRate = [fd](speed_t speed) {
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
  };
  auto answer = [fd](int ms) -> int {
    pollfd p{fd, POLLIN, 0};
    uint8_t b = 0;
    return ::poll(&p, 1, ms) > 0 && ::read(fd, &b, 1) == 1 ? b : -1;
  };

  // Waits for an answer are bounds against a hang (a loaded machine makes an
  // answer late, never early); the wait for none is the test's own look.
  constexpr int kAnswerMs = 5000;
  ASSERT_EQ(::write(fd, "AT", 2), 2);
  ASSERT_EQ(answer(kAnswerMs), 'O');
  ASSERT_EQ(::write(fd, "T", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // the server has seen the line quiet
  stop = true;
  serving.join();
  // With the server away: the code 0 (115200) at 9600, then "AT" at 115200.
  ASSERT_EQ(::write(fd, "\0", 1), 1);
  setRate(B115200);
  ASSERT_EQ(::write(fd, "AT", 2), 2);
  // On the master's side by now: the kernel moves a pty's bytes across on a
  // worker thread, which a loaded machine may hold up for tens of ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = false;
  serving = std::thread([&] { server.Serve(stop, &error); });  // the joiner's again
  EXPECT_EQ(answer(kAnswerMs), 'O') << "the prompt sent at 115200 after the code sent at 9600";
  EXPECT_EQ(programmer.ListeningBaud(), 115200u);
  ASSERT_EQ(::write(fd, "V", 1), 1);

  setRate(B19200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a quiet look at the new rate
  ASSERT_EQ(::write(fd, "AT", 2), 2);
  EXPECT_EQ(answer(300), -1) << "a prompt at 19200 was heard";
  setRate(B115200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::write(fd, "AT", 2), 2);
  EXPECT_EQ(answer(kAnswerMs), 'O') << "the prompt at 115200 again";
  ::close(fd);
}

}  // namespace
}  // namespace sim::programmer
