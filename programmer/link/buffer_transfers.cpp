/*
 * Carries bytes between the programmer's buffer and window_, the array the rest of the program
 * reads and edits. The public dispatchers choose the Internal or Sram entry by ctx.Kind, and those
 * entries funnel into Download, Upload or UploadOne. Each transfer follows the same order:
 * RangeSound checks the range, Begin sets the registers and sends the command, commands_ moves the
 * bytes, and Finish shows the box and writes the Target Zone back. The only state shared between
 * calls is window_ and the downloadBoxOpen_ flag.
 */
#include "programmer/link/buffer_transfers.h"

#include <functional>
#include <vector>

#include "platform/messages.h"

namespace zolvek {

// Accepts n only from 1 to most, only when the zone is not inverted, and only when the range fits
// inside BufferBytes. The fit test is done by subtraction so it cannot overflow, and the address
// test runs first so the subtraction never wraps. For example, with BufferBytes 131072, address
// 131000 and n 100, the space left is 72, so the range is refused.
bool BufferTransfers::RangeSound(const TransferContext& ctx, uint32_t address, uint32_t n, uint32_t most) const {
  if (n == 0 || n > most) return false;
  if (ctx.Zone.DeviceEnd < ctx.Zone.DeviceStart) return false;
  return address < ctx.BufferBytes && n <= ctx.BufferBytes - address;
}

// DownloadWindow uses the same text as Download; what sets it apart is that downloadBoxOpen_ reads
// 1 only while Show runs.
void BufferTransfers::Fail(Box box) {
  using platform::Icon;
  platform::Message m;
  switch (box) {
    case Box::Download:
    case Box::DownloadWindow: m = {"ERROR", "DOWNLOAD", platform::Buttons::Ok, Icon::Error}; break;
    case Box::Upload: m = {"ERROR", "UPLOAD", platform::Buttons::Ok, Icon::Error}; break;
    case Box::UploadData: m = {"Error!", "Upload data error!", platform::Buttons::Ok, Icon::None}; break;
    case Box::UploadSerial: m = {"Error!", "Upload serial number error!", platform::Buttons::Ok, Icon::None}; break;
  }
  if (box == Box::DownloadWindow) downloadBoxOpen_ = 1;
  platform::Messages().Show(m);
  downloadBoxOpen_ = 0;
}

// The command runs only when every range register was written. Either way, the status is left in
// LinkStatus.
int BufferTransfers::Begin(const TransferContext& ctx, uint32_t address, uint32_t n,
                           const std::function<int()>& command) {
  LinkState& st = commands_.State();
  st.LinkStatus = commands_.SetTransferRange(ctx.Zone, address, n);
  if (st.LinkStatus == kStatusOk) st.LinkStatus = command();
  return st.LinkStatus;
}

// The Target Zone is written back after a failure as well as after a success.
int BufferTransfers::Finish(const TransferContext& ctx, bool ok, Box box) {
  if (!ok) Fail(box);
  // A range left as the transfer set it would have the next operation work
  // over it: a restore that fails fails the transfer.
  if (commands_.RestoreDeviceRange(ctx.Zone) != 0) {
    // The box is shown at most once: a transfer that already failed showed it at the line above.
    if (ok) Fail(box);
    return 1;
  }
  return ok ? 0 : 1;
}

// window selects the index mapping (wrapped at address, or from 0). sram selects the card command
// and turns off USB blocks.
int BufferTransfers::Download(const TransferContext& ctx, uint32_t address, uint32_t n, bool window, bool sram) {
  LinkState& st = commands_.State();
  // A card transfer while NoMonitor is set gives 1 without any box.
  if (sram && st.NoMonitor != 0) return 1;
  if (!RangeSound(ctx, address, n, TransferWindowSize)) {
    Fail(Box::Download);
    return 1;
  }
  if (Begin(ctx, address, n, [&] { return sram ? commands_.Sram(kSramRead, address, n) : commands_.Download(); }) !=
      kStatusOk) {
    Finish(ctx, false, window ? Box::DownloadWindow : Box::Download);
    return 1;
  }
  // The bytes go through a copy of their window places, so that the bytes
  // that did not come leave the window as it was.
  auto at = [&](uint32_t i) -> uint8_t& { return window_[window ? (address + i) % TransferWindowSize : i]; };
  std::vector<uint8_t> bytes(n);
  for (uint32_t i = 0; i < n; ++i) bytes[i] = at(i);
  // The internal buffer may travel in USB blocks; the card goes byte by byte.
  const bool ok = commands_.ReadAnswered(bytes.data(), n, reply_wait::kDownloadByte, !sram) == 0;
  for (uint32_t i = 0; i < n; ++i) at(i) = bytes[i];
  if (!ok) commands_.Link().MarkSpoiled();
  return Finish(ctx, ok, Box::Download);
}

// This path is shared by block and serial-number uploads. The caller picks the box and whether USB
// blocks may be used.
int BufferTransfers::Upload(const TransferContext& ctx, uint32_t address, std::span<const uint8_t> bytes, bool sram,
                            bool usbBlocks, Box box) {
  LinkState& st = commands_.State();
  if (sram && st.NoMonitor != 0) return 1;
  const auto n = static_cast<uint32_t>(bytes.size());
  if (!RangeSound(ctx, address, n, TransferWindowSize)) {
    Fail(box);
    return 1;
  }
  if (Begin(ctx, address, n, [&] { return sram ? commands_.Sram(kSramWrite, address, n) : commands_.Upload(); }) !=
      kStatusOk)
    return Finish(ctx, false, box);
  // Because of the &&, the closing 0 byte is sent only after all the data went out.
  const bool ok = commands_.WriteBytes(bytes.data(), n, usbBlocks) == 0 && commands_.Link().SendByte(0) == 1;
  if (!ok) commands_.Link().MarkSpoiled();
  return Finish(ctx, ok, box);
}

int BufferTransfers::DownloadWindowInternal(const TransferContext& ctx, uint32_t address, uint32_t n) {
  return Download(ctx, address, n, true, false);
}

int BufferTransfers::DownloadBlockInternal(const TransferContext& ctx, uint32_t address, uint32_t n) {
  return Download(ctx, address, n, false, false);
}

int BufferTransfers::DownloadWindowSram(const TransferContext& ctx, uint32_t address, uint32_t n) {
  return Download(ctx, address, n, true, true);
}

int BufferTransfers::DownloadBlockSram(const TransferContext& ctx, uint32_t address, uint32_t n) {
  return Download(ctx, address, n, false, true);
}

// Sends the single window byte at address mod TransferWindowSize. RangeSound is called with most =
// 1, so only the buffer bound and the zone are really checked.
int BufferTransfers::UploadOne(const TransferContext& ctx, uint32_t address, bool sram) {
  LinkState& st = commands_.State();
  if (sram && st.NoMonitor != 0) return 1;
  const Box box = sram ? Box::UploadData : Box::Upload;
  if (!RangeSound(ctx, address, 1, 1)) {
    Fail(box);
    return 1;
  }
  const bool sent = Begin(ctx, address, 1, [&] {
                      return sram ? commands_.Sram(kSramWrite, address, 1) : commands_.Command(CMD_UPLOADBYTE);
                    }) == kStatusOk;
  const bool ok = sent && commands_.Link().SendByte(window_[address % TransferWindowSize]) == 1;
  // The line is marked spoiled only when the command went out but the byte did not.
  if (sent && !ok) commands_.Link().MarkSpoiled();
  return Finish(ctx, ok, box);
}

int BufferTransfers::UploadByteInternal(const TransferContext& ctx, uint32_t address) {
  return UploadOne(ctx, address, false);
}

int BufferTransfers::UploadByteSram(const TransferContext& ctx, uint32_t address) {
  return UploadOne(ctx, address, true);
}

int BufferTransfers::UploadBlockInternal(const TransferContext& ctx, uint32_t address, uint32_t n) {
  // This test runs before the span is built, since a larger n would reach past window_. An n of 0
  // passes here, and RangeSound refuses it later.
  if (n > TransferWindowSize) {
    Fail(Box::Upload);
    return 1;
  }
  return Upload(ctx, address, std::span<const uint8_t>(window_.data(), n), false, true, Box::Upload);
}

int BufferTransfers::UploadBlockSram(const TransferContext& ctx, uint32_t address, uint32_t n) {
  if (n > TransferWindowSize) {
    // The card is refused without a box while NoMonitor is set, just as Upload itself refuses it.
    if (commands_.State().NoMonitor != 0) return 1;
    Fail(Box::Upload);
    return 1;
  }
  return Upload(ctx, address, std::span<const uint8_t>(window_.data(), n), true, false, Box::Upload);
}

int BufferTransfers::UploadSerialInternal(const TransferContext& ctx, uint32_t address,
                                          std::span<const uint8_t> bytes) {
  // More than kMaxSerialBytes is refused here. Empty or out-of-buffer ranges are refused by
  // RangeSound in Upload, with the same box.
  if (bytes.size() > kMaxSerialBytes) {
    Fail(Box::UploadSerial);
    return 1;
  }
  return Upload(ctx, address, bytes, false, false, Box::UploadSerial);
}

int BufferTransfers::UploadSerialSram(const TransferContext& ctx, uint32_t address, std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxSerialBytes) {
    if (commands_.State().NoMonitor != 0) return 1;
    Fail(Box::UploadSerial);
    return 1;
  }
  return Upload(ctx, address, bytes, true, false, Box::UploadSerial);
}

int BufferTransfers::DownloadWindow(const TransferContext& ctx, uint32_t address, uint32_t n) {
  // PcMemory, and any other kind, gives 1 without sending anything.
  switch (ctx.Kind) {
    case TransferBuffer::Internal: return DownloadWindowInternal(ctx, address, n);
    case TransferBuffer::SramCard: return DownloadWindowSram(ctx, address, n);
    default: return 1;
  }
}

int BufferTransfers::DownloadBlock(const TransferContext& ctx, uint32_t address, uint32_t n) {
  switch (ctx.Kind) {
    case TransferBuffer::Internal: return DownloadBlockInternal(ctx, address, n);
    case TransferBuffer::SramCard: return DownloadBlockSram(ctx, address, n);
    default: return 1;
  }
}

int BufferTransfers::UploadByte(const TransferContext& ctx, uint32_t address) {
  switch (ctx.Kind) {
    case TransferBuffer::Internal: return UploadByteInternal(ctx, address);
    case TransferBuffer::SramCard: return UploadByteSram(ctx, address);
    default: return 1;
  }
}

int BufferTransfers::UploadBlock(const TransferContext& ctx, uint32_t address, uint32_t n) {
  // Unlike the other dispatchers, a PcMemory buffer gives 0 here.
  switch (ctx.Kind) {
    case TransferBuffer::Internal: return UploadBlockInternal(ctx, address, n);
    case TransferBuffer::SramCard: return UploadBlockSram(ctx, address, n);
    default: return 0;
  }
}

}  // namespace zolvek
