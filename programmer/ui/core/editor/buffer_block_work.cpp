/*
 * Carries out the editor's range commands on either PcBuffer directly or the programmer-held
 * buffer. For a held buffer, each command moves bytes through the shared transfer window in blocks
 * of kBlock. Begin sets the activity text and total, and Step updates the count and redraws.
 * Ranges are inclusive, so a range holds end - start + 1 bytes.
 */
#include "programmer/ui/core/editor/buffer_block_work.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zolvek {

namespace {

constexpr uint32_t kBlock = TransferWindowSize;

// The device families for which CalcSum skips the byte just after BufferEnd.
bool LeavesOutByteAfterEnd(uint32_t family) { return family == 0x11 || family == 0x12 || family == 0x13; }

}  // namespace

void SwapBytePairs(uint8_t* bytes, uint32_t n) {
  for (uint32_t k = 0; k + 1 < n; k += 2) std::swap(bytes[k], bytes[k + 1]);
}

void SwapNibbles(uint8_t* bytes, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>((bytes[k] >> 4) | (bytes[k] << 4));
}

uint8_t* BufferBlockWork::Pc(uint32_t start, uint32_t end) {
  std::vector<uint8_t>& pc = parts_.ops.PcBuffer;
  // Null for an inverted range or one reaching past the allocated bytes, so the PC paths then do
  // nothing yet still report success.
  if (start > end || end >= pc.size()) return nullptr;
  return pc.data() + start;
}

bool BufferBlockWork::Down(uint32_t address, uint32_t n) {
  return parts_.transfers.DownloadBlock(TransferContextOf(parts_.ops), address, n) == 0;
}

bool BufferBlockWork::Up(uint32_t address, uint32_t n) {
  return parts_.transfers.UploadBlock(TransferContextOf(parts_.ops), address, n) == 0;
}

void BufferBlockWork::Begin(const char* activity, uint32_t count) {
  parts_.progress.SetStatusText(activity);
  parts_.link.ProgressTotal = static_cast<int32_t>(count);
  parts_.link.ProgressCount = 0;
}

void BufferBlockWork::Step(uint32_t done) {
  parts_.link.ProgressCount = static_cast<int32_t>(done);
  parts_.progress.ShowProgress(dialog_);
}

bool BufferBlockWork::Fill(uint32_t start, uint32_t end, uint8_t value) {
  if (!Held()) {
    if (uint8_t* bytes = Pc(start, end)) std::memset(bytes, value, end - start + 1);
    return true;
  }
  const uint32_t count = end - start + 1;
  // With a 1024-byte window, for example, 2500 bytes make 2 whole blocks and a remaining part of
  // 452.
  const uint32_t blocks = count / kBlock;
  const uint32_t rest = count % kBlock;
  Begin(kFillActivity, count);
  TransferWindowBytes& window = parts_.transfers.TransferWindow();
  bool ok = true;
  for (uint32_t i = 0; i < blocks; ++i) {
    // The window is refilled before every upload rather than once.
    window.fill(value);
    if (!Up(start + kBlock * i, kBlock)) {
      ok = false;
      break;
    }
    Step((i + 1) * kBlock);
  }
  if (rest != 0) {
    std::fill_n(window.begin(), rest, value);
    // The remaining part is written even after a whole block failed; ok stays false through the &&
    // so the failure is still reported.
    ok = Up(start + kBlock * blocks, rest) && ok;
  }
  if (ok) Step(count);
  return ok;
}

bool BufferBlockWork::Move(uint32_t start, uint32_t end, uint32_t dest) {
  const uint32_t count = end - start + 1;
  if (!Held()) {
    uint8_t* from = Pc(start, end);
    uint8_t* to = Pc(dest, dest + (end - start));
    if (from && to) std::memmove(to, from, count);
    return true;
  }
  const uint32_t blocks = count / kBlock;
  const uint32_t rest = count % kBlock;
  Begin(kMoveActivity, count);
  // A block is read whole before it is written, so copying from the far
  // end first keeps an overlapping copy right.
  auto copy = [&](uint32_t offset, uint32_t n) { return Down(start + offset, n) && Up(dest + offset, n); };
  // Copying toward higher addresses starts at the far end, so the remaining part, which lies last,
  // goes first and the whole blocks follow in descending order.
  if (dest > start) {
    if (rest != 0) {
      if (!copy(kBlock * blocks, rest)) return false;
      Step(rest);
    }
    for (uint32_t i = blocks; i-- > 0;) {
      if (!copy(kBlock * i, kBlock)) return false;
      // The progress counts bytes copied so far, rest included, not the block's position.
      Step((blocks - i) * kBlock + rest);
    }
  } else {
    for (uint32_t i = 0; i < blocks; ++i) {
      if (!copy(kBlock * i, kBlock)) return false;
      Step((i + 1) * kBlock);
    }
    if (rest != 0 && !copy(kBlock * blocks, rest)) return false;
  }
  Step(count);
  return true;
}

template <class Change>
bool BufferBlockWork::InBlocks(uint32_t start, uint32_t end, Change change) {
  const uint32_t count = end - start + 1;
  const uint32_t blocks = count / kBlock;
  const uint32_t rest = count % kBlock;
  Begin(kSwapActivity, count);
  uint8_t* window = parts_.transfers.TransferWindow().data();
  // The loop runs once past the last whole block to handle the remaining part, and stops there
  // when that part is empty.
  for (uint32_t i = 0; i <= blocks; ++i) {
    const uint32_t n = i < blocks ? kBlock : rest;
    if (n == 0) break;
    const uint32_t address = start + kBlock * i;
    if (!Down(address, n)) return false;
    change(window, n);
    if (!Up(address, n)) return false;
    // The remaining part's progress is drawn by the final Step(count).
    if (i < blocks) Step((i + 1) * kBlock);
  }
  Step(count);
  return true;
}

bool BufferBlockWork::NibbleSwap(uint32_t start, uint32_t end) {
  if (!Held()) {
    if (uint8_t* bytes = Pc(start, end)) SwapNibbles(bytes, end - start + 1);
    return true;
  }
  return InBlocks(start, end, SwapNibbles);
}

bool BufferBlockWork::ByteSwap(uint32_t start, uint32_t end) {
  if (!Held()) {
    if (uint8_t* bytes = Pc(start, end)) SwapBytePairs(bytes, end - start + 1);
    return true;
  }
  // Whole blocks hold an even count, so the pairs never straddle two.
  return InBlocks(start, end, SwapBytePairs);
}

uint16_t BufferBlockWork::CalcSum(uint32_t start, uint32_t end) {
  BufferServices& services = parts_.services;
  const DeviceTypeRecord* device = parts_.ops.CurrentDevice();
  const uint64_t bufferEnd = parts_.ops.BufferEnd;
  uint32_t sum = 0;
  // The split applies only when the range reaches past BufferEnd. With BufferEnd 0xFFF, start 0
  // and end 0x1005, the sum covers 0..0xFFF and 0x1001..0x1005, leaving out 0x1000.
  if (device && LeavesOutByteAfterEnd(device->family) && end > bufferEnd) {
    if (start <= bufferEnd) sum += services.BufferChecksum(start, static_cast<uint32_t>(bufferEnd));
    // When start already lies past BufferEnd, the first part is skipped and the second starts at
    // start, or at BufferEnd + 2 if start is the left-out byte.
    const uint64_t after = std::max<uint64_t>(start, bufferEnd + 2);
    if (after <= end) sum += services.BufferChecksum(static_cast<uint32_t>(after), end);
  } else {
    sum = services.BufferChecksum(start, end);
  }
  // Only the low 16 bits are returned, so the sum wraps: 0x1_0005 shows as 0x0005.
  return static_cast<uint16_t>(sum & 0xFFFF);
}

}  // namespace zolvek
