// The data file last loaded or saved and the load settings of the format
// dialog, and the table file last loaded. FileStart and FileEnd live with the
// ranges in OpsState, since the device selection sets them. The application
// owns one; job files read and write it too.
#pragma once

#include <cstdint>
#include <string>

namespace zolvek {

// FileFormat: indexes into FileFormatName (buffer_file_formats.h).
inline constexpr uint32_t kFormatBinary = 0;
inline constexpr uint32_t kFormatIntelHex = 1;
inline constexpr uint32_t kFormatMotorola = 2;
inline constexpr uint32_t kFormatAsciiSpace = 3;  // 3 to 7 share one reader
inline constexpr uint32_t kFormatAsciiPercent = 4;
inline constexpr uint32_t kFormatAsciiApostrophe = 5;
inline constexpr uint32_t kFormatAsciiSms = 6;
inline constexpr uint32_t kFormatAsciiComma = 7;
inline constexpr uint32_t kFileFormatCount = 8;

// UnusedByteMode: what the buffer holds where the file sets nothing.
inline constexpr uint32_t kFillDontCare = 0;
inline constexpr uint32_t kFill00 = 1;
inline constexpr uint32_t kFillFF = 2;

struct DataFileSettings {
  std::string DataFileName;
  uint32_t FileFormat = kFormatBinary;
  uint32_t UnusedByteMode = kFillDontCare;
  uint32_t LoadBufferStart = 0;
  // The encryption table or EEPROM data file last loaded; "None" when none was.
  std::string EncrFileName = "None";
};

}  // namespace zolvek
