// The work of the buffer editor's range commands (Fill, Move, Nibble Swap,
// Byte Swap, CalcSum) on whichever buffer is current: PcBuffer directly, or
// the programmer-held buffer in blocks of TransferWindowSize through
// TransferWindow, with the activity text and the progress shown.
//
// Ranges are inclusive and already checked against BufferSizeBytes; PC
// memory is never touched past what was allocated.
//
// Choices where the program's own rules are silent or unsafe:
// - Move and the swaps stop at the first transfer that fails (its box says
//   so): nothing read badly is written back, and no block is written from a
//   window that the failed read left stale. Fill keeps its rule: its whole
//   blocks stop at the first failed one and the remaining part is still
//   written (a fill reads nothing).
// - The swaps' remaining part reads only the bytes it swaps.
// - Byte Swap of an odd count leaves the last, unpaired byte alone.
// - After a failed transfer the progress is left where it stopped, not
//   drawn as complete.
// - CalcSum for the families that leave out the byte after BufferEnd sums
//   exactly the requested bytes but that one, and asks the programmer for
//   no empty or inverted part.
#pragma once

#include <cstdint>

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/ops_state.h"

namespace zolvek {

inline constexpr const char* kFillActivity = "Fill data now!";
inline constexpr const char* kMoveActivity = "Move data proceeding";
inline constexpr const char* kSwapActivity = "Swap data proceeding";

// What the range commands work on; the application owns every part.
struct BufferWorkParts {
  OpsState& ops;
  LinkState& link;  // the progress figures
  BufferTransfers& transfers;
  BufferServices& services;
  Progress& progress;
};

class BufferBlockWork {
public:
  // dialog: where the progress is drawn besides the main window (may be null).
  BufferBlockWork(const BufferWorkParts& parts, ProgressTarget* dialog) : parts_(parts), dialog_(dialog) {}

  // Each returns false when a transfer failed (PC memory never fails).
  bool Fill(uint32_t start, uint32_t end, uint8_t value);
  bool Move(uint32_t start, uint32_t end, uint32_t dest);
  bool NibbleSwap(uint32_t start, uint32_t end);
  bool ByteSwap(uint32_t start, uint32_t end);
  // The 16-bit byte sum of the range, as CalcSum shows it.
  uint16_t CalcSum(uint32_t start, uint32_t end);

private:
  bool Held() const { return !parts_.ops.BufferKind.IsPcMemory(); }
  // The PcBuffer bytes start..end, or null when they pass what was allocated.
  uint8_t* Pc(uint32_t start, uint32_t end);
  bool Down(uint32_t address, uint32_t n);
  bool Up(uint32_t address, uint32_t n);
  void Begin(const char* activity, uint32_t count);
  void Step(uint32_t done);
  // Read, change and write back every block of the range in order.
  template <class Change>
  bool InBlocks(uint32_t start, uint32_t end, Change change);

  BufferWorkParts parts_;
  ProgressTarget* dialog_;
};

// Swaps the bytes of each pair from the first; an odd last byte stays.
void SwapBytePairs(uint8_t* bytes, uint32_t n);
void SwapNibbles(uint8_t* bytes, uint32_t n);

}  // namespace zolvek
