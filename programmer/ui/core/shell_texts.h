// The front end's texts that more than one place shows: the program's name
// and version, captions, the start-up and link messages, the status panel's
// and the about box's fixed lines. Each lives here once.
#pragma once

namespace zolvek::text {

inline constexpr const char* kProgramName = "Zolvek.EXE";
inline constexpr const char* kVersionTitle = "( V5.32A)";
inline constexpr const char* kVersion = "V5.32A";
inline constexpr const char* kSettingsFileName = "Zolvek.DAT";

inline constexpr const char* kProgrammerStatus = "Programmer Status";
inline constexpr const char* kIdentificationError =
    "Error Identification on hardware !\n\nPress <OK> to continue testing...\nor press <Cancel> to Quit ";
inline constexpr const char* kPackError = "PACK Error !\n\nPress <OK> to continue testing...\nor press <Cancel> to Quit ";
inline constexpr const char* kBufferMemoryError = "PC Buffer Memory Size not enougth!\n\nPress <OK> to Exit";
inline constexpr const char* kNoUsbSupport = "Your PC doesn't have USB function support !";

// The link dialog.
inline constexpr const char* kSerialPortLabel = "Serial Port:";
inline constexpr const char* kParallelPortLabel = "Parallel Port:";
inline constexpr const char* kUsbPortLabel = "USB Port:";
inline constexpr const char* kBaudrateLabel = "Baudrate:";
inline constexpr const char* kExist = "EXIST";
inline constexpr const char* kNotExist = "NOT EXIST";

// The status panel.
inline constexpr const char* kByteWide = "Target Zone (Byte Wide)";
inline constexpr const char* kWordWide = "Target Zone (Word Wide)";

// The about box.
inline constexpr const char* kAboutTitle = "About Brenno";
inline constexpr const char* kAboutFixedLine = "Universal Programmer";
inline constexpr const char* kModelLine = "Brenno (TM)  -  Brenlab";

}  // namespace zolvek::text
