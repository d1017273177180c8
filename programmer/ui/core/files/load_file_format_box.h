// The logic of the format dialog "LOADFILEFORMATBOX" ("File Format"): the
// format list, the fill choice ("Don't Care", "00", "FF"), the file range
// and the buffer start, and the load on OK. The Qt dialog shows the fields
// and hands them over.
//
// Where the program's own rules are silent: a field "holds no hex digits"
// when its text does not begin with one; it then keeps its value and is not
// tested.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/files/buffer_file_loader.h"
#include "programmer/ui/core/files/data_file_settings.h"

namespace zolvek {

class LoadFileFormatBox {
public:
  // What the dialog shows and what the user set: the list's format index,
  // the fill choice (kFillDontCare, kFill00, kFillFF) and the three fields.
  struct Fields {
    uint32_t format = kFormatBinary;
    uint32_t fill = kFillDontCare;
    std::string fileStart, fileEnd, bufferStart;
  };

  LoadFileFormatBox(BufferFileLoader& loader, DataFileSettings& files, OpsState& ops)
      : loader_(loader), files_(files), ops_(ops) {}

  // On opening: FileFormat, UnusedByteMode, FileStart, FileEnd and
  // LoadBufferStart ("%08lX").
  Fields Initial() const;
  // A format chosen in the list: sets FileFormat; returns the fill choice
  // that the dialog selects with it ("Binary": "Don't Care", else "00").
  uint32_t ChooseFormat(uint32_t format);
  // OK: commits each value as it passes its check; a failed check shows its
  // message and returns false (the dialog stays). Then loads DataFileName
  // and returns true (the dialog closes, whatever the load gave).
  bool Ok(const Fields& fields);

  // The load on OK returned 1.
  bool Loaded() const { return loaded_; }

private:
  BufferFileLoader& loader_;
  DataFileSettings& files_;
  OpsState& ops_;
  bool loaded_ = false;
};

// The leading hex digits of a field (up to 8); false when it begins with none.
bool ReadHexField(const std::string& text, uint32_t& value);

}  // namespace zolvek
