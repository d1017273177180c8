/*
 * Turns the format dialog's fields into settings and starts the load. Initial shows the stored
 * values as eight-digit hex, and ChooseFormat pairs each format with its default fill. Ok commits
 * the format and fill, then each address field in turn: file start comes before file end, so the
 * end is tested against the start just set. Last, it calls LoadFileToBuffer with the committed
 * values.
 */
#include "programmer/ui/core/files/load_file_format_box.h"

#include "platform/messages.h"
#include "programmer/link/progress.h"
#include "programmer/ops/hex_text.h"

namespace zolvek {

namespace {

void LoadError(const char* text) {
  platform::Messages().Show({text, "LOAD", platform::Buttons::Ok, platform::Icon::Error});
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool ReadHexField(const std::string& text, uint32_t& value) {
  if (text.empty() || !IsHexDigit(text.front())) return false;
  value = HexToDword(text);
  return true;
}

LoadFileFormatBox::Fields LoadFileFormatBox::Initial() const {
  Fields f;
  f.format = files_.FileFormat;
  f.fill = files_.UnusedByteMode;
  f.fileStart = Hex8(ops_.FileStart);
  f.fileEnd = Hex8(ops_.FileEnd);
  f.bufferStart = Hex8(files_.LoadBufferStart);
  return f;
}

uint32_t LoadFileFormatBox::ChooseFormat(uint32_t format) {
  files_.FileFormat = format;
  return format == kFormatBinary ? kFillDontCare : kFill00;
}

bool LoadFileFormatBox::Ok(const Fields& fields) {
  files_.FileFormat = fields.format;
  // Any fill value other than 0 or 1 is stored as kFillFF.
  files_.UnusedByteMode = fields.fill == kFillDontCare ? kFillDontCare : fields.fill == kFill00 ? kFill00 : kFillFF;
  uint32_t value = 0;
  if (ReadHexField(fields.fileStart, value)) ops_.FileStart = value;
  if (ReadHexField(fields.fileEnd, value)) {
    // A rejected end leaves the format, the fill and the new FileStart already committed.
    if (value < ops_.FileStart) {
      LoadError("END ADDRESS ERROR");
      return false;
    }
    ops_.FileEnd = value;
  }
  if (ReadHexField(fields.bufferStart, value)) {
    if (value >= ops_.BufferSizeBytes) {
      LoadError("BUFFER START ADDRESS ERROR");
      return false;
    }
    files_.LoadBufferStart = value;
  }
  // loaded_ keeps the load's result for Loaded, since Ok returns true whatever the load gives.
  loaded_ = loader_.LoadFileToBuffer(files_.DataFileName, files_.FileFormat, ops_.FileStart, ops_.FileEnd,
                                     files_.LoadBufferStart, files_.UnusedByteMode) != 0;
  return true;
}

}  // namespace zolvek
