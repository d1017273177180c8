// The buffer the programmer holds (its internal RAM or an SRAM card) as the
// editor's byte source: rows are read into TransferWindow at their ring
// places (address mod TransferWindowSize) and typed bytes are written
// through one at a time.
//
// What a read brought is copied out of TransferWindow with the rows it
// covered, so that the range commands and the file loaders, which use the
// window from index 0, never show through as bytes of other addresses. A
// row is known from a read that succeeded until another row takes its ring
// place, a read of it starts again, or it fails; a byte whose upload failed
// makes its row unknown, since what the programmer then holds is not known.
#pragma once

#include <array>
#include <cstdint>

#include "programmer/link/buffer_transfers.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/editor/hex_grid.h"

namespace zolvek {

class HeldBufferBytes final : public ByteSource {
public:
  // size: the buffer's bytes (BufferSizeBytes when the editor opened).
  HeldBufferBytes(BufferTransfers& transfers, const OpsState& ops, uint32_t size);

  uint32_t Size() const override { return size_; }
  std::optional<uint8_t> Byte(uint32_t address) const override;
  // TransferWindow's place of the address := value, then UploadByte.
  bool Store(uint32_t address, uint8_t value) override;
  // DownloadWindow of at most TransferWindowSize bytes, none past the end.
  bool Fetch(uint32_t address, uint32_t count) override;
  void Forget() override { rows_.fill(0); }

  static constexpr uint32_t kRingRows = TransferWindowSize / kGridRowBytes;

private:
  bool Known(uint32_t row) const { return rows_[row % kRingRows] == row + 1; }

  BufferTransfers& transfers_;
  const OpsState& ops_;
  uint32_t size_;
  TransferWindowBytes bytes_{};
  // For each ring place of a row, that row + 1; 0 when none is known there.
  std::array<uint32_t, kRingRows> rows_{};
};

}  // namespace zolvek
