// libftd2xx.so, the fake: see ftd2xx_fake.h. It links nothing of ours, so a
// program can load it as it would load the real library.
#include "sim/programmer/ftd2xx_fake.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// FT_ListDevices flag values: 0x80000000 asks only for the count, 0x40000000 lists one entry by
// index, and the low two bits pick the serial (1) or the description (2).
constexpr uint32_t kListNumberOnly = 0x80000000;
constexpr uint32_t kListByIndex = 0x40000000;
constexpr uint32_t kBySerial = 1;
constexpr uint32_t kByDescription = 2;
// Cap on a wait the host left unbounded: a read time-out of 0, or a stuck write with no write
// time-out. 60000 ms is 60 s.
constexpr uint32_t kUnboundedWaitMs = 60000;

// A zolvek-sim pty as a peer, on the system clock.
struct PtyPeer {
  // The non-blocking raw pty opened by ConfigureFromEnvironment; -1 while none is open.
  int fd = -1;
  // Bytes read from the pty but not yet handed to the host. Available and Read both refill it
  // first, so a count given by Available is still there for the next Read.
  std::vector<uint8_t> pending;

  // Drains everything the pty holds now. The fd is non-blocking, so read returns -1 once it is
  // empty (or 0 when the other side closed) and the loop ends instead of blocking.
  void Fill() {
    uint8_t buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      pending.insert(pending.end(), buf, buf + n);
    }
  }
  // Tries up to 1000 times to get all n bytes into the pty. Whenever a write makes no progress it
  // polls up to 5 ms for POLLOUT, so a full pty buffer slows the host by at most about 5 s of
  // polling per call.
  static void Write(void* c, const uint8_t* data, uint32_t n) {
    auto* p = static_cast<PtyPeer*>(c);
    uint32_t done = 0;
    for (int tries = 0; done < n && tries < 1000; ++tries) {
      const ssize_t k = ::write(p->fd, data + done, n - done);
      if (k > 0) {
        done += static_cast<uint32_t>(k);
      } else {
        pollfd q{p->fd, POLLOUT, 0};
        ::poll(&q, 1, 5);
      }
    }
  }
  static uint32_t Available(void* c) {
    auto* p = static_cast<PtyPeer*>(c);
    p->Fill();
    return static_cast<uint32_t>(p->pending.size());
  }
  // Hands out the oldest pending bytes first, at most max, and drops them from the buffer; returns
  // 0 when nothing is pending.
  static uint32_t Read(void* c, uint8_t* out, uint32_t max) {
    auto* p = static_cast<PtyPeer*>(c);
    p->Fill();
    const uint32_t n = std::min<uint32_t>(max, static_cast<uint32_t>(p->pending.size()));
    if (n == 0) return 0;
    std::memcpy(out, p->pending.data(), n);
    p->pending.erase(p->pending.begin(), p->pending.begin() + n);
    return n;
  }
  // A pty has no cable to pull, so this device never leaves the list.
  static int CablePulled(void*) { return 0; }
  // Steady-clock milliseconds cut to 32 bits. Callers only take differences, which unsigned
  // arithmetic keeps right across a wrap.
  static uint32_t NowMs(void*) {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  static void SleepMs(void*, uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// One fake device as the host sees it. Its index in State::devices is what handles and the test
// control functions name.
struct Device {
  std::string description;
  std::string serial;
  ZsimUsbPeer peer{};
  bool hasPeer = false;
  // Cleared by zsim_ftd2xx_set_openable to make FT_Open fail with FT_DEVICE_NOT_OPENED.
  bool openable = true;
  // Set by a test. The queue then never drains, FT_Write takes nothing and FT_GetStatus always
  // reports a byte waiting.
  bool txStuck = false;
  bool open = false;
  // Bumped on each FT_Open and packed into the handle, so a handle kept from an earlier open of
  // the same device no longer matches.
  uint32_t generation = 0;
  // 0 means no time-out was set; FT_Read then waits kUnboundedWaitMs and counts the read.
  uint32_t readTimeoutMs = 0;
  uint32_t writeTimeoutMs = 0;
  std::vector<uint8_t> txQueue;  // written by the host, not yet taken by the device
};

// All library state, one instance shared by every entry point and guarded by mutex. configured
// records whether the environment was read or a test took over.
struct State {
  std::mutex mutex;
  bool configured = false;
  std::vector<Device> devices;
  // Call counts keyed by entry-point name, read back by zsim_ftd2xx_calls.
  std::map<std::string, uint32_t> calls;
  uint32_t badCloses = 0;
  uint32_t unboundedReads = 0;
  PtyPeer pty;
};

// A function-local static, so it is built on the first call from any thread.
State& S() {
  static State state;
  return state;
}

// A device without a peer, or whose peer has no cable_pulled, counts as plugged in.
bool Pulled(const Device& d) { return d.hasPeer && d.peer.cable_pulled && d.peer.cable_pulled(d.peer.context); }

// Called with the lock held.
void ConfigureFromEnvironment(State& s) {
  // The body runs once. reset, add_device and from_environment set or clear configured to decide
  // whether it may run again.
  if (s.configured) return;
  s.configured = true;
  const char* path = std::getenv("ZOLVEK_SIM_USB");
  if (!path || !*path) return;
  // O_NONBLOCK lets PtyPeer::Fill drain without blocking, and O_NOCTTY keeps the pty from becoming
  // the controlling terminal.
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  // Raw mode passes every byte through unchanged, with no echo, line editing or newline
  // translation. If tcgetattr fails, the fd is used as it is.
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  s.pty.fd = fd;
  Device d;
  d.description = "USB driver for Brenlab";
  d.serial = "ZSIM0001";
  // The pty's own buffer holds the host back.
  d.peer = {&s.pty,          PtyPeer::Write,   PtyPeer::Available, PtyPeer::Read, PtyPeer::CablePulled,
            PtyPeer::NowMs,  PtyPeer::SleepMs, nullptr};
  d.hasPeer = true;
  s.devices.push_back(d);
}

// The device of an open handle, or null.
Device* Lookup(State& s, ZsimFtHandle h) {
  // Handles pack index+1 in the low 8 bits and the generation above them. Generation 3 of device 0
  // is 0x301, which decodes back to index 0, generation 3. A low byte of 0, as in a null handle,
  // names no device.
  const auto v = reinterpret_cast<uintptr_t>(h);
  const size_t index = (v & 0xFF) - 1;
  const uint32_t generation = static_cast<uint32_t>(v >> 8);
  if ((v & 0xFF) == 0 || index >= s.devices.size()) return nullptr;
  Device& d = s.devices[index];
  // A closed device, or an open one reached through a handle from an earlier open, gives null, so
  // stale and double-closed handles fail.
  return d.open && d.generation == generation ? &d : nullptr;
}

void Count(State& s, const char* name) { ++s.calls[name]; }

// Hands the device what it takes now of the queued host bytes. Called with
// the lock held.
void Feed(Device& d) {
  // Nothing moves for a stuck queue or for a device without a peer.
  if (d.txQueue.empty() || !d.hasPeer || d.txStuck) return;
  std::size_t n = d.txQueue.size();
  // Example: with 10 bytes queued and room returning 4, this hands over 4 and leaves 6 for a later
  // call. Without room, all 10 go.
  if (d.peer.room) n = std::min<std::size_t>(n, d.peer.room(d.peer.context));
  if (n == 0) return;
  d.peer.write(d.peer.context, d.txQueue.data(), static_cast<uint32_t>(n));
  d.txQueue.erase(d.txQueue.begin(), d.txQueue.begin() + static_cast<std::ptrdiff_t>(n));
}

// The devices as listed now (a pulled cable hides its device).
std::vector<size_t> Listed(State& s) {
  // Positions in this list are the device numbers FT_Open and FT_ListDevices take. With devices 0,
  // 1 and 2, and 1 pulled, the list is {0, 2}, so device number 1 means device 2.
  std::vector<size_t> out;
  for (size_t i = 0; i < s.devices.size(); ++i) {
    if (!Pulled(s.devices[i])) out.push_back(i);
  }
  return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ZsimFtStatus FT_ListDevices(void* arg1, void* arg2, uint32_t flags) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ConfigureFromEnvironment(s);
  Count(s, "FT_ListDevices");
  const auto listed = Listed(s);
  // Only the exact flag value counts; number-only combined with other bits falls through to the
  // checks below.
  if (flags == kListNumberOnly) {
    if (!arg1) return ZSIM_FT_INVALID_PARAMETER;
    *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(listed.size());
    return ZSIM_FT_OK;
  }
  if ((flags & kListByIndex) && ((flags & 3) == kByDescription || (flags & 3) == kBySerial)) {
    // In index mode the first argument carries the index itself, not a pointer to it.
    const auto index = static_cast<size_t>(reinterpret_cast<uintptr_t>(arg1));
    if (!arg2) return ZSIM_FT_INVALID_PARAMETER;
    if (index >= listed.size()) return ZSIM_FT_DEVICE_NOT_FOUND;
    const Device& d = s.devices[listed[index]];
    const std::string& text = (flags & 3) == kByDescription ? d.description : d.serial;
    // Copies at most 64 bytes including the terminator and always writes byte 63, so the caller's
    // buffer must hold 64 bytes. "ZSIM0001" copies 9.
    std::memcpy(arg2, text.c_str(), std::min<size_t>(text.size() + 1, 64));
    static_cast<char*>(arg2)[63] = '\0';
    return ZSIM_FT_OK;
  }
  return ZSIM_FT_INVALID_PARAMETER;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_Open(int deviceNumber, ZsimFtHandle* handle) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ConfigureFromEnvironment(s);
  Count(s, "FT_Open");
  if (!handle) return ZSIM_FT_INVALID_PARAMETER;
  const auto listed = Listed(s);
  if (deviceNumber < 0 || static_cast<size_t>(deviceNumber) >= listed.size()) return ZSIM_FT_DEVICE_NOT_FOUND;
  const size_t index = listed[static_cast<size_t>(deviceNumber)];
  Device& d = s.devices[index];
  // A second open of an already open device fails instead of sharing it.
  if (d.open || !d.openable) return ZSIM_FT_DEVICE_NOT_OPENED;
  d.open = true;
  ++d.generation;
  // Each open starts with no time-outs and an empty queue, whatever the last user left.
  d.readTimeoutMs = d.writeTimeoutMs = 0;
  d.txQueue.clear();
  *handle = reinterpret_cast<ZsimFtHandle>(static_cast<uintptr_t>(d.generation) << 8 | (index + 1));
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_Close(ZsimFtHandle h) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_Close");
  Device* d = Lookup(s, h);
  if (!d) {
    // Any handle Lookup rejects lands here, including one from an earlier open of a device now
    // open again.
    ++s.badCloses;
    return ZSIM_FT_INVALID_HANDLE;
  }
  d->open = false;
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_ResetDevice(ZsimFtHandle h) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_ResetDevice");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  // Nothing is reset here: the queue and the time-outs stay as they are.
  return Pulled(*d) ? ZSIM_FT_IO_ERROR : ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_Purge(ZsimFtHandle h, uint32_t mask) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_Purge");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  if (Pulled(*d)) return ZSIM_FT_IO_ERROR;
  // Bit 2 drops host bytes the device has not yet taken. Bit 1 drains whatever the peer has ready
  // for the host until its read gives 0.
  if (mask & 2) d->txQueue.clear();
  if ((mask & 1) && d->hasPeer) {
    uint8_t buf[4096];
    while (d->peer.read(d->peer.context, buf, sizeof buf) > 0) {}
  }
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_SetTimeouts(ZsimFtHandle h, uint32_t readMs, uint32_t writeMs) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_SetTimeouts");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  d->readTimeoutMs = readMs;
  d->writeTimeoutMs = writeMs;
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_GetQueueStatus(ZsimFtHandle h, uint32_t* rx) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_GetQueueStatus");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  if (!rx) return ZSIM_FT_INVALID_PARAMETER;
  if (Pulled(*d)) return ZSIM_FT_IO_ERROR;
  // Moves queued host bytes to the device first, so they reach it before its output is counted.
  Feed(*d);
  *rx = d->hasPeer ? d->peer.available(d->peer.context) : 0;
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_GetStatus(ZsimFtHandle h, uint32_t* rx, uint32_t* tx,
                                                                 uint32_t* event) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  Count(s, "FT_GetStatus");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  if (!rx || !tx || !event) return ZSIM_FT_INVALID_PARAMETER;
  if (Pulled(*d)) return ZSIM_FT_IO_ERROR;
  Feed(*d);
  *rx = d->hasPeer ? d->peer.available(d->peer.context) : 0;
  *tx = d->txStuck ? 1 : static_cast<uint32_t>(d->txQueue.size());
  *event = 0;
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_Write(ZsimFtHandle h, void* buffer, uint32_t n,
                                                             uint32_t* written) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  Count(s, "FT_Write");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  if (!written || (n && !buffer)) return ZSIM_FT_INVALID_PARAMETER;
  *written = 0;
  if (Pulled(*d)) return ZSIM_FT_IO_ERROR;
  // Sleeps the write time-out, or 60 s, on the peer's clock with the lock released so other calls
  // run. It then reports FT_OK with nothing written.
  if (d->txStuck) {
    if (d->hasPeer) {
      // The peer is copied because d may be invalidated once the lock is gone, for example by
      // add_device growing the vector.
      const ZsimUsbPeer peer = d->peer;
      const uint32_t wait = d->writeTimeoutMs ? d->writeTimeoutMs : kUnboundedWaitMs;
      lock.unlock();
      peer.sleep_ms(peer.context, wait);
    }
    return ZSIM_FT_OK;
  }
  // Without a peer the bytes are dropped but still reported as written.
  if (d->hasPeer) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    d->txQueue.insert(d->txQueue.end(), bytes, bytes + n);
    Feed(*d);
  }
  *written = n;
  return ZSIM_FT_OK;
}

__attribute__((visibility("default"))) ZsimFtStatus FT_Read(ZsimFtHandle h, void* buffer, uint32_t n, uint32_t* got) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  Count(s, "FT_Read");
  Device* d = Lookup(s, h);
  if (!d) return ZSIM_FT_INVALID_HANDLE;
  if (!got || (n && !buffer)) return ZSIM_FT_INVALID_PARAMETER;
  *got = 0;
  if (Pulled(*d)) return ZSIM_FT_IO_ERROR;
  // A device with no peer returns FT_OK with 0 bytes at once, without waiting.
  if (!d->hasPeer) return ZSIM_FT_OK;
  const ZsimUsbPeer peer = d->peer;
  uint32_t wait = d->readTimeoutMs;
  if (wait == 0) {
    wait = kUnboundedWaitMs;
    ++s.unboundedReads;
  }
  // The lock is released for the wait so the peer's own thread and other calls can run; d is not
  // used after this.
  lock.unlock();
  // The peer runs on its own clock (a test's virtual one): wait on it.
  const uint32_t start = peer.now_ms(peer.context);
  auto* out = static_cast<uint8_t*>(buffer);
  while (*got < n) {
    {
      // What the host queued before it waits may be the request for this answer.
      std::lock_guard relock(s.mutex);
      // Looked up again under the lock, since the handle may have been closed or the vector grown
      // meanwhile. A closed handle just stops being fed.
      if (Device* now = Lookup(s, h)) Feed(*now);
    }
    *got += peer.read(peer.context, out + *got, n - *got);
    // The unsigned difference survives a wrap of the peer's clock. Bytes that arrive just in time
    // are kept, and a time-out returns FT_OK with a partial count.
    if (*got >= n || peer.now_ms(peer.context) - start >= wait) break;
    // Bytes already copied stay in the buffer with *got set, even though the status is
    // FT_IO_ERROR.
    if (peer.cable_pulled(peer.context)) return ZSIM_FT_IO_ERROR;
    // A 1 ms step taken on the peer's clock rather than the system's.
    peer.sleep_ms(peer.context, 1);
  }
  return ZSIM_FT_OK;
}

// --- control ---

__attribute__((visibility("default"))) void zsim_ftd2xx_reset(void) {
  // Leaves configured set, so the environment is not read after a reset; any pty stays open.
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.configured = true;  // tests say what is attached
  s.devices.clear();
  s.calls.clear();
  s.badCloses = 0;
  s.unboundedReads = 0;
}

__attribute__((visibility("default"))) void zsim_ftd2xx_from_environment(void) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.devices.clear();
  // Closes any earlier pty before reopening, so repeated calls do not pile up descriptors.
  if (s.pty.fd >= 0) ::close(s.pty.fd);
  s.pty = PtyPeer{};
  s.configured = false;
  ConfigureFromEnvironment(s);
}

__attribute__((visibility("default"))) int zsim_ftd2xx_add_device(const char* description, const char* serial,
                                                                  const ZsimUsbPeer* peer) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Marks the library configured, so once a test adds a device the environment's pty is never
  // added behind it.
  s.configured = true;
  Device d;
  d.description = description ? description : "";
  d.serial = serial ? serial : "";
  if (peer) {
    d.peer = *peer;
    d.hasPeer = true;
  }
  s.devices.push_back(d);
  // The return value is the device's index in devices, used by the set_* and is_open calls. It
  // differs from the FT_Open device number once an earlier device's cable is pulled.
  return static_cast<int>(s.devices.size() - 1);
}

__attribute__((visibility("default"))) void zsim_ftd2xx_set_openable(int index, int openable) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Out-of-range indexes are ignored.
  if (index >= 0 && static_cast<size_t>(index) < s.devices.size()) s.devices[index].openable = openable != 0;
}

__attribute__((visibility("default"))) void zsim_ftd2xx_set_tx_stuck(int index, int stuck) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (index >= 0 && static_cast<size_t>(index) < s.devices.size()) s.devices[index].txStuck = stuck != 0;
}

__attribute__((visibility("default"))) int zsim_ftd2xx_is_open(int index) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return index >= 0 && static_cast<size_t>(index) < s.devices.size() && s.devices[index].open ? 1 : 0;
}

__attribute__((visibility("default"))) uint32_t zsim_ftd2xx_bad_closes(void) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.badCloses;
}

__attribute__((visibility("default"))) uint32_t zsim_ftd2xx_unbounded_reads(void) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.unboundedReads;
}

__attribute__((visibility("default"))) uint32_t zsim_ftd2xx_calls(const char* name) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Uses find, not operator[], so asking about a name never called adds no entry.
  const auto it = s.calls.find(name ? name : "");
  return it == s.calls.end() ? 0 : it->second;
}

}  // extern "C"
