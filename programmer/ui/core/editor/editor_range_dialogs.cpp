/*
 * Handles OK for the Fill, Jump, Move and Swap/CalcSum dialogs. Each reads fields with FieldValue
 * and checks them against BufferSizeBytes, writing each passing value into OpsState::EditorRanges
 * at once. It then runs a BufferBlockWork operation under the hourglass and sets EditorJumpPending
 * and EditorJumpAddress, so the editor shows that address. A refused field shows a box and returns
 * false, which keeps the dialog open.
 */
#include "programmer/ui/core/editor/editor_range_dialogs.h"

#include <cctype>
#include <cstdio>

#include "platform/messages.h"
#include "programmer/ops/hex_text.h"

namespace zolvek {

namespace {

// Only the first character is tested, so "" or " 10" counts as no number and the remembered value
// is used.
bool HoldsNumber(std::string_view text) {
  return !text.empty() && std::isxdigit(static_cast<unsigned char>(text.front()));
}

bool Refuse(const char* text, const char* caption, platform::Icon icon = platform::Icon::Error) {
  platform::Messages().Show({text, caption, platform::Buttons::Ok, icon});
  return false;
}

struct RangeTexts {
  const char* start;
  const char* end;
  const char* caption;
};

// Start, then end (not below the start just remembered), each remembered as
// it passes; false after the failing check's message.
bool CheckRange(const OpsState& ops, const std::string& startText, const std::string& endText, uint32_t& start,
                uint32_t& end, const RangeTexts& texts) {
  // start and end refer to the remembered fields, so each is overwritten only after it passes.
  // Example: size 0x1000, fields "800" and "7FF": start becomes 0x800 and end is refused; the new
  // start is kept.
  const uint32_t s = FieldValue(startText, start);
  if (s >= ops.BufferSizeBytes) return Refuse(texts.start, texts.caption);
  start = s;
  const uint32_t e = FieldValue(endText, end);
  if (e >= ops.BufferSizeBytes || e < start) return Refuse(texts.end, texts.caption);
  end = e;
  return true;
}

}  // namespace

uint32_t FieldValue(std::string_view text, uint32_t remembered) {
  return HoldsNumber(text) ? HexToDword(text.substr(0, kAddressFieldLength)) : remembered;
}

// --- Fill ---

FillDialog::Fields FillDialog::Opening() const {
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  char data[4];
  // Shows the low byte as two hex digits; data fits "FF" plus the terminator.
  std::snprintf(data, sizeof data, "%02X", parts_.editor.FillValue & 0xFF);
  return {Hex8(r.FillStart), Hex8(r.FillEnd), data};
}

bool FillDialog::Ok(const Fields& typed, RangeDialogView& view) {
  parts_.progress.ResetProgress();
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  if (!CheckRange(parts_.ops, typed.start, typed.end, r.FillStart, r.FillEnd,
                  {kStartInputError, kEndInputError, kTitle}))
    return false;
  // Tests up to 4 characters but parses only the first 2, so "1234" fills with 0x12.
  const std::string_view data = std::string_view(typed.data).substr(0, 4);
  if (!HoldsNumber(data)) return Refuse(kFillDataError, kTitle);
  parts_.editor.FillValue = HexToWord(data.substr(0, kFillDataLength));
  const uint32_t start = r.FillStart;
  {
    BusyCursor busy(&view);
    BufferBlockWork(parts_.Work(), &view).Fill(start, r.FillEnd, static_cast<uint8_t>(parts_.editor.FillValue & 0xFF));
  }
  parts_.editor.EditorJumpPending = true;
  parts_.editor.EditorJumpAddress = start;
  return true;
}

// --- Jump ---

std::string JumpDialog::Opening() const { return Hex8(parts_.ops.EditorRanges.JumpStart); }

bool JumpDialog::Ok(const std::string& typed) {
  uint32_t& remembered = parts_.ops.EditorRanges.JumpStart;
  const uint32_t address = FieldValue(typed, remembered);
  // A refused address leaves JumpStart unchanged.
  if (address >= parts_.ops.BufferSizeBytes) return Refuse(kStartInputError, kTitle);
  remembered = address;
  parts_.editor.EditorJumpPending = true;
  parts_.editor.EditorJumpAddress = address;
  return true;
}

// --- Move ---

MoveDialog::Fields MoveDialog::Opening() const {
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  return {Hex8(r.MoveStart), Hex8(r.MoveEnd), Hex8(r.MoveDest)};
}

bool MoveDialog::Ok(const Fields& typed, RangeDialogView& view) {
  parts_.progress.ResetProgress();
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  if (!CheckRange(parts_.ops, typed.start, typed.end, r.MoveStart, r.MoveEnd,
                  {kStartInputError, kEndInputError, kTitle}))
    return false;
  const uint32_t start = r.MoveStart;
  const uint32_t end = r.MoveEnd;
  const uint32_t dest = FieldValue(typed.dest, r.MoveDest);
  // The whole copy must fit in the buffer.
  const uint64_t size = parts_.ops.BufferSizeBytes;
  // Computes in 64 bits so the sum cannot wrap; dest >= size also rejects an empty buffer before
  // size - 1 is reached. Example: size 0x1000 with range 0x100..0x1FF accepts dest 0xF00 (last
  // byte 0xFFF) and refuses 0xF01.
  if (dest >= size || uint64_t{dest} + (end - start) > size - 1)
    return Refuse(kDestinationError, kTitle, platform::Icon::Question);
  r.MoveDest = dest;
  {
    BusyCursor busy(&view);
    BufferBlockWork(parts_.Work(), &view).Move(start, end, dest);
  }
  parts_.editor.EditorJumpPending = true;
  // After a move the editor jumps to the destination, not the source.
  parts_.editor.EditorJumpAddress = dest;
  return true;
}

// --- Nibble Swap, Byte Swap, CalcSum ---

const char* SwapDialog::Title() const {
  switch (command_) {
    case SwapCommand::NibbleSwap: return "Nibble Swap";
    case SwapCommand::ByteSwap: return "Byte Swap";
    case SwapCommand::CalcSum: return "Check Sum";
  }
  return "";
}

// Returns a reference, so CheckRange writes the shared Swap or Sum fields directly.
uint32_t& SwapDialog::RememberedStart() const {
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  return command_ == SwapCommand::CalcSum ? r.SumStart : r.SwapStart;
}

uint32_t& SwapDialog::RememberedEnd() const {
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  return command_ == SwapCommand::CalcSum ? r.SumEnd : r.SwapEnd;
}

SwapDialog::Fields SwapDialog::Opening() const { return {Hex8(RememberedStart()), Hex8(RememberedEnd())}; }

bool SwapDialog::Ok(const Fields& typed, RangeDialogView& view) {
  parts_.progress.ResetProgress();
  // Nibble Swap uses the "input error" texts, while Byte Swap and CalcSum use the plain ones;
  // CalcSum's caption is "CHECKSUM".
  RangeTexts texts{kStartError, kEndError, "SWAP"};
  if (command_ == SwapCommand::NibbleSwap) texts = {kStartInputError, kEndInputError, "SWAP"};
  if (command_ == SwapCommand::CalcSum) texts = {kStartError, kEndError, "CHECKSUM"};
  if (!CheckRange(parts_.ops, typed.start, typed.end, RememberedStart(), RememberedEnd(), texts)) return false;

  const uint32_t start = RememberedStart();
  const uint32_t end = RememberedEnd();
  BufferBlockWork work(parts_.Work(), &view);
  if (command_ == SwapCommand::CalcSum) {
    uint16_t sum = 0;
    {
      BusyCursor busy(&view);
      // The sum is computed under the hourglass, and its box is shown after the hourglass ends.
      // CalcSum closes the dialog without a jump request.
      sum = work.CalcSum(start, end);
    }
    char text[32];
    std::snprintf(text, sizeof text, "    Checksum = %04hX    ", static_cast<unsigned short>(sum));
    platform::Messages().Show({text, "CHECKSUM", platform::Buttons::Ok, platform::Icon::None});
    return true;
  }
  {
    BusyCursor busy(&view);
    if (command_ == SwapCommand::NibbleSwap)
      work.NibbleSwap(start, end);
    else
      work.ByteSwap(start, end);
  }
  parts_.editor.EditorJumpPending = true;
  parts_.editor.EditorJumpAddress = start;
  return true;
}

}  // namespace zolvek
