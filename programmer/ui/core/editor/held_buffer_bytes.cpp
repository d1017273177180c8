/*
 * Serves the programmer-held buffer to the hex grid through a ring of rows over TransferWindowSize
 * bytes. Fetch downloads into TransferWindow, copies into bytes_, and records in rows_ which row
 * each ring place holds. Byte answers only for rows recorded as known, and Store writes through
 * one byte at a time.
 */
#include "programmer/ui/core/editor/held_buffer_bytes.h"

#include <algorithm>

#include "programmer/ops/buffer_services.h"

namespace zolvek {

HeldBufferBytes::HeldBufferBytes(BufferTransfers& transfers, const OpsState& ops, uint32_t size)
    : transfers_(transfers), ops_(ops), size_(size) {}

std::optional<uint8_t> HeldBufferBytes::Byte(uint32_t address) const {
  // A row sharing this ring place with the asked one fails Known, so its bytes are never returned
  // for this address.
  if (address >= size_ || !Known(address / kGridRowBytes)) return std::nullopt;
  return bytes_[address % TransferWindowSize];
}

bool HeldBufferBytes::Store(uint32_t address, uint8_t value) {
  if (address >= size_) return false;
  const uint32_t place = address % TransferWindowSize;
  transfers_.TransferWindow()[place] = value;
  if (Known(address / kGridRowBytes)) bytes_[place] = value;
  if (transfers_.UploadByte(TransferContextOf(ops_), address) == 0) return true;
  if (Known(address / kGridRowBytes)) rows_[(address / kGridRowBytes) % kRingRows] = 0;
  return false;
}

bool HeldBufferBytes::Fetch(uint32_t address, uint32_t count) {
  if (address >= size_) return false;
  count = std::min({count, TransferWindowSize, size_ - address});
  if (count == 0) return true;
  // Example with 16-byte rows: address 20 and count 40 clear rows 1 to 3, but mark only row 2, the
  // one read whole, as known.
  const uint32_t first = (address + kGridRowBytes - 1) / kGridRowBytes;
  const uint32_t end = (address + count) / kGridRowBytes;  // rows wholly read: first .. end - 1
  // The ring places read into hold nothing known until the read is done, so
  // that neither these rows' old bytes nor another row's show meanwhile.
  for (uint32_t row = address / kGridRowBytes; row * kGridRowBytes < address + count; ++row) rows_[row % kRingRows] = 0;
  if (transfers_.DownloadWindow(TransferContextOf(ops_), address, count) != 0) return false;
  const TransferWindowBytes& window = transfers_.TransferWindow();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t place = (address + i) % TransferWindowSize;
    bytes_[place] = window[place];
  }
  for (uint32_t row = first; row < end; ++row) rows_[row % kRingRows] = row + 1;
  return true;
}

}  // namespace zolvek
