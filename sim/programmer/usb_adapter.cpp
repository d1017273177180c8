/*
 * Loads the fake D2XX library with dlopen and resolves its standard entry points into FakeFtd2xx's
 * public function pointers, while its test-control entries are looked up by name at each call.
 * Each programmer added becomes a ZsimUsbPeer, a table of callbacks whose context is the
 * Programmer, kept in this object's array of eight so the address handed to the library stays
 * valid. Reset runs at construction and again before dlclose. When loading failed, every control
 * call returns -1, false or 0 instead of calling the library.
 */
#include "sim/programmer/usb_adapter.h"

#include <dlfcn.h>

#include "platform/clock.h"

namespace sim::programmer {

namespace {

// The context is the Programmer that UsbPeerFor stored in the peer.
Programmer& P(void* c) { return *static_cast<Programmer*>(c); }

// The USB chip's receive buffer in front of the programmer's firmware: the
// host's bytes wait in the driver while it is full.
constexpr size_t kChipReceiveBytes = 384;

template <class F>
void Bind(void* handle, const char* name, F*& out) {
  // dlsym yields null for a missing symbol, so that entry point stays null.
  out = reinterpret_cast<F*>(::dlsym(handle, name));
}

}  // namespace

// ZSIM_FTD2XX_PATH is a preprocessor definition given at compile time.
std::string FakeFtd2xxPath() { return ZSIM_FTD2XX_PATH; }

ZsimUsbPeer UsbPeerFor(Programmer& programmer) {
  ZsimUsbPeer peer{};
  peer.context = &programmer;
  // No baud is passed, so the programmer gets 0, the value for a link that is not a serial
  // adapter.
  peer.write = [](void* c, const uint8_t* data, uint32_t n) { P(c).HostWrite(data, n); };
  peer.available = [](void* c) { return static_cast<uint32_t>(P(c).Available()); };
  peer.read = [](void* c, uint8_t* out, uint32_t max) { return static_cast<uint32_t>(P(c).HostRead(out, max)); };
  peer.cable_pulled = [](void* c) { return P(c).CablePulled() ? 1 : 0; };
  // Time comes from platform::CurrentClock, so under a test's virtual clock the library's waits
  // pass in virtual time.
  peer.now_ms = [](void*) { return platform::CurrentClock().Tick(); };
  peer.sleep_ms = [](void*, uint32_t ms) { platform::CurrentClock().Sleep(ms); };
  peer.room = [](void* c) {
    const size_t held = P(c).InputBacklog();
    // The check avoids an unsigned wrap: a backlog of 100 leaves 284 bytes of room, and a backlog
    // of 384 or more leaves 0.
    return static_cast<uint32_t>(held >= kChipReceiveBytes ? 0 : kChipReceiveBytes - held);
  };
  return peer;
}

FakeFtd2xx::FakeFtd2xx() {
  handle_ = ::dlopen(FakeFtd2xxPath().c_str(), RTLD_NOW);
  // On failure error_ keeps the loader's message, the pointers stay null and Loaded() reports
  // false.
  if (!handle_) {
    const char* e = ::dlerror();
    error_ = e ? e : "dlopen failed";
    return;
  }
  Bind(handle_, "FT_ListDevices", ListDevices);
  Bind(handle_, "FT_Open", Open);
  Bind(handle_, "FT_Close", Close);
  Bind(handle_, "FT_Read", Read);
  Bind(handle_, "FT_Write", Write);
  Bind(handle_, "FT_ResetDevice", ResetDevice);
  Bind(handle_, "FT_Purge", Purge);
  Bind(handle_, "FT_SetTimeouts", SetTimeouts);
  Bind(handle_, "FT_GetQueueStatus", GetQueueStatus);
  Bind(handle_, "FT_GetStatus", GetStatus);
  // Clears devices that an earlier user of the same shared library left behind.
  Reset();
}

FakeFtd2xx::~FakeFtd2xx() {
  if (handle_) {
    // Devices whose peers point into this object are forgotten before the library is released.
    Reset();
    ::dlclose(handle_);
  }
}

// The fake library's control entry `name`, typed as declared (null when missing).
#define ZSIM_FN(name) reinterpret_cast<decltype(&::name)>(::dlsym(handle_, #name))

#define ZSIM_CALL(name, ...)                     \
  do {                                           \
    if (!handle_) break;                         \
    if (auto* f = ZSIM_FN(name)) f(__VA_ARGS__); \
  } while (0)

void FakeFtd2xx::Reset() {
  if (!handle_) return;
  // Slots in peers_ are reused from the start after a reset.
  peerCount_ = 0;
  ZSIM_FN(zsim_ftd2xx_reset)();
}

void FakeFtd2xx::FromEnvironment() { ZSIM_CALL(zsim_ftd2xx_from_environment); }

int FakeFtd2xx::AddProgrammer(Programmer& programmer, const char* description, const char* serial) {
  // Returns -1 when nothing is loaded or all eight slots are taken; otherwise it returns the
  // library's own result for the new device.
  if (!handle_ || peerCount_ >= 8) return -1;
  peers_[peerCount_] = UsbPeerFor(programmer);
  return ZSIM_FN(zsim_ftd2xx_add_device)(description, serial, &peers_[peerCount_++]);
}

int FakeFtd2xx::AddSilentDevice(const char* description, const char* serial) {
  if (!handle_) return -1;
  // A null peer lists a device that has no programmer behind it.
  return ZSIM_FN(zsim_ftd2xx_add_device)(description, serial, nullptr);
}

// ZSIM_CALL does nothing when the library is not loaded or lacks the entry.
void FakeFtd2xx::SetOpenable(int index, bool openable) { ZSIM_CALL(zsim_ftd2xx_set_openable, index, openable); }
void FakeFtd2xx::SetTxStuck(int index, bool stuck) { ZSIM_CALL(zsim_ftd2xx_set_tx_stuck, index, stuck); }

bool FakeFtd2xx::IsOpen(int index) {
  if (!handle_) return false;
  return ZSIM_FN(zsim_ftd2xx_is_open)(index) != 0;
}

uint32_t FakeFtd2xx::BadCloses() {
  if (!handle_) return 0;
  return ZSIM_FN(zsim_ftd2xx_bad_closes)();
}

uint32_t FakeFtd2xx::UnboundedReads() {
  if (!handle_) return 0;
  return ZSIM_FN(zsim_ftd2xx_unbounded_reads)();
}

uint32_t FakeFtd2xx::Calls(const char* name) {
  if (!handle_) return 0;
  return ZSIM_FN(zsim_ftd2xx_calls)(name);
}

}  // namespace sim::programmer
