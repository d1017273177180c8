// Job files ("Macro File (*.cfg)"): everything needed to repeat a
// production job, 28 text lines each ended by a line feed: the device, the
// data file with its load settings, the Target Zone, the option words of the
// operation and Auto dialogs, the configuration bytes, the encryption-table
// file and the serial-number settings. SaveJobFile writes the current state;
// ReadJobFile reads one back, which selects the device, reloads the data
// file into the buffer and restores every setting, checking each value on
// the way; a failed check says why and keeps what the steps before it set.
//
// Choices where the program's own rules are silent or unsafe:
// - A job file is read line by line, one value a line, so an empty line or
//   a file name with blanks shifts nothing; file names are stored and read
//   back as they stand (blanks included), and a line ended by "\r\n" is
//   taken without its carriage returns.
// - The whole file is checked before anything changes: a file that is not
//   a job file (fewer than 28 lines, a number that does not read, a value
//   past its field) is refused with kJobFileBad naming the line, and nothing
//   is changed. Files of up to kJobFileMaxBytes are read (room for two
//   paths of the system's longest); anything after line 28 is ignored.
// - A job, data or table file that is not a regular file (a folder, a
//   named pipe, a device) is refused with its open error, and no open waits
//   on a pipe.
// - A start value longer than 16 characters is out of range (the serial
//   checks of serial_number_setup.h).
// - A Target Zone whose device start lies below the device's first address
//   is refused as "Device start out of range", as the range dialog does.
// - The configuration registers and the table are sends to the programmer;
//   one it does not take ends the read like a failed check (its message,
//   result 0), so no Auto run follows on what the programmer held before.
// - A job is written into a new file beside the chosen one, which replaces
//   it only when every byte was written, so a failed save never loses the
//   job it would have replaced. A file name holding a line break cannot be
//   stored and is refused (kJobNameUnstorable).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmer/catalogue/driver_images.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ops/status_panel.h"
#include "programmer/ui/core/busy_cursor.h"
#include "programmer/ui/core/files/data_file_settings.h"
#include "programmer/ui/core/shell/shell_state.h"

namespace zolvek {

inline constexpr std::size_t kJobFileMaxBytes = 64 * 1024;
inline constexpr int kJobFileLines = 28;
// The kind of file a job is kept in, as the file dialogs offer it.
struct JobFileType {
  const char* filter;
  const char* extension;  // the default one
};
inline constexpr JobFileType JobFile{"Macro File (*.cfg)", "cfg"};
inline constexpr const char* kSaveJobTitle = "Save Programmer Configuration";
inline constexpr const char* kLoadJobTitle = "Load Programmer Configuration";
inline constexpr const char* kNoEncrFile = "None";

// Messages ("%s" the path).
inline constexpr const char* kJobCannotWrite = "Cannot write to %s.";
inline constexpr const char* kJobOpenError = "%s open error!";
inline constexpr const char* kJobFileBad = "%s is not a job file: line %d cannot be read.";
inline constexpr const char* kJobNameUnstorable = "A file name with a line break cannot be stored in a job file.";
// A send to the programmer that failed (caption "PROGRAMMER"); the table's
// text follows the window's title ("Encryption" or "EEPROM").
inline constexpr const char* kJobConfigSendError = "Config Register Error !";
inline constexpr const char* kJobTableSendError = " Table Error !";

// The 28 values of a job file, as read or to be written.
struct JobValues {
  int64_t mfr = 0, type = 0;
  std::string dataFileName;
  int64_t fileFormat = 0, unusedByteMode = 0;
  uint32_t fileStart = 0, fileEnd = 0, loadBufferStart = 0;
  uint32_t deviceStart = 0, deviceEnd = 0, bufferStart = 0;
  uint32_t autoSteps = 0, byteSelect = 0, programOptions = 0, lockSelection = 0;
  uint32_t spare1 = 0, spare2 = 0;
  uint8_t configBytes[4] = {};
  std::string encrFileName;
  uint32_t serialEnable = 0, serialLength = 0, serialDecimal = 0, serialByteOrder = 0;
  uint32_t serialDeviceAddress = 0;
  std::string serialText;
};

// The values of the current state.
JobValues CurrentJobValues(const OpsState& ops, const DataFileSettings& files, const JobSpareWords& spare);
// The file's text.
std::string FormatJobText(const JobValues& values);
// Parses a job file's text; on failure the 1-based line that failed.
struct JobParse {
  std::optional<JobValues> values;
  int badLine = 0;
};
JobParse ParseJobText(const std::string& text);

// What reading and saving a job work on; the application owns every part.
struct JobFileParts {
  OpsState& ops;
  DataFileSettings& files;
  JobSpareWords& spare;
  Commands& commands;
  BufferTransfers& transfers;
  BufferServices& services;
  Progress& progress;
};

// The windows a job reaches. Messages go through platform::Messages().
class JobFileHost : public BusyCursorSink {
public:
  // The system's file dialog (title kSaveJobTitle or kLoadJobTitle, for a
  // JobFile; saving asks before replacing a file, loading wants an
  // existing one): the chosen path, or nothing on Cancel.
  virtual std::optional<std::string> AskJobPath(bool save) = 0;
  // The status panel's fields; null when it is not open.
  virtual StatusPanelSink* Panel() = 0;
  // Where driver images come from.
  virtual const DriverImageSource& DriverImages() = 0;
};

// ReadJobFile: reads the job at path and applies it; 1 when every step
// succeeded, 0 otherwise (after its message; a file that does not open
// gives kJobOpenError).
int ReadJobFile(const JobFileParts& parts, JobFileHost& host, const std::string& path);
// LoadJobFile: asks for a job file and reads it; 0 on Cancel.
int LoadJobFile(const JobFileParts& parts, JobFileHost& host);
// SaveJobFile: asks for a path and writes the job; 1 written, 0 cancelled
// or not written (after kJobCannotWrite).
int SaveJobFile(const JobFileParts& parts, JobFileHost& host);
// Writes the job to path; false after its message.
bool WriteJobFile(const JobFileParts& parts, JobFileHost& host, const std::string& path);

}  // namespace zolvek
