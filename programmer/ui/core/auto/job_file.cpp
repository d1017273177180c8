/*
 * Reads, parses, checks and applies job files, and formats and writes them. ReadJobFile reads at
 * most kJobFileMaxBytes of a regular file and parses all 28 lines with ParseJobText before
 * touching state. It then applies them in a fixed order: device and driver, data-file settings,
 * Target Zone, buffer load, configuration registers, encryption table, checksum and serial
 * settings. Each failed check shows its message through Refuse and returns 0, leaving what earlier
 * steps set. WriteJobFile formats CurrentJobValues with FormatJobText into a temporary file and
 * renames it over the target, so FormatJobText and ParseJobText must keep one line order.
 */
#include "programmer/ui/core/auto/job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/messages.h"
#include "programmer/link/config_transfers.h"
#include "programmer/link/downloads.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/files/buffer_file_loader.h"
#include "programmer/ui/core/auto/serial_number_setup.h"

namespace zolvek {

namespace {

constexpr const char* kWarningCaption = "Warnning";
constexpr const char* kLoadFileCaption = "LOAD FILE";
constexpr const char* kTargetZoneCaption = "TARGET ZONE";
constexpr const char* kLoadFileError = "Load File Error !";
constexpr const char* kProgrammerCaption = "PROGRAMMER";

// The path goes in last, so that a '%' in it is shown as it is.
std::string WithPath(const char* format, const std::string& path, int line = 0) {
  std::string text = format;
  if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(line));
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

int Refuse(const std::string& text, const char* caption, platform::Icon icon = platform::Icon::Error) {
  // Returns 0 so a caller can end with `return Refuse(...)` as its failure result.
  platform::Messages().Show({text, caption, platform::Buttons::Ok, icon});
  return 0;
}

// Without the white space around it, as a number field is read.
std::string Trimmed(const std::string& s) {
  // No '\n' here, because ParseJobText has already split on it.
  constexpr const char* kSpace = " \t\r\v\f";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// "%d": an optional sign and decimal digits, within 32 bits.
std::optional<int64_t> ReadDecimal(const std::string& line) {
  const std::string s = Trimmed(line);
  const bool signed_ = !s.empty() && (s[0] == '-' || s[0] == '+');
  const bool negative = signed_ && s[0] == '-';
  std::size_t i = signed_ ? 1 : 0;
  // An empty field or a lone sign has no digits and fails.
  if (i == s.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
    // The cap of 2^31 keeps the magnitude of INT32_MIN: "-2147483648" passes, while "2147483648"
    // passes the loop and is refused by the INT32_MAX check.
    if (value > 0x80000000LL) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value > INT32_MAX) return std::nullopt;
  return value;
}

// "%X": hexadecimal digits, within 32 bits.
std::optional<uint32_t> ReadHex(const std::string& line) {
  const std::string s = Trimmed(line);
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : s) {
    // No "0x" prefix is read: in "0x10", 'x' is not a digit and the field fails.
    const int digit = (c >= '0' && c <= '9')   ? c - '0'
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                               : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after each digit, so "FFFFFFFF" passes and "100000000" fails at its ninth digit.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::string Hex(uint32_t value, const char* format = "%lX") {
  // 16 bytes hold the at most 8 hex digits these formats give, plus the terminator.
  char b[16];
  std::snprintf(b, sizeof b, format, static_cast<unsigned long>(value));
  return b;
}

// Never waits on the open: a named pipe without a writer would hold the
// program for good.
int OpenWithoutWaiting(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// A regular file open for reading, or -1.
int OpenRegularFile(const std::string& path) {
  const int fd = OpenWithoutWaiting(path);
  struct stat st {};
  // A folder, pipe or device is closed and refused like a file that did not open.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file's first bytes, up to kJobFileMaxBytes; nothing when it does not
// open or cannot be read. `cut` tells that the file goes on past them.
std::optional<std::string> ReadHead(const std::string& path, bool& cut) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return std::nullopt;
  std::string text;
  std::vector<char> chunk(4096);
  cut = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // An interrupted read is retried, not taken as a read error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
    // Only a file past the cap is cut: one of exactly kJobFileMaxBytes ends on a read of 0 with
    // cut false, while a 70000-byte file keeps 65536 bytes with cut true.
    if (text.size() > kJobFileMaxBytes) {
      text.resize(kJobFileMaxBytes);
      cut = true;
      break;
    }
  }
  ::close(fd);
  return text;
}

// The loader refuses what is not a regular file.
bool FileOpens(const std::string& path) {
  // Only that the path opens is checked; being non-blocking, a pipe cannot hold it.
  const int fd = OpenWithoutWaiting(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Up to `size` bytes of the file into `table`, the rest 0xFF; false when it
// does not open or cannot be read.
bool ReadTableFile(const std::string& path, uint8_t* table, std::size_t size) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, table + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    // A short file stops here: with size 256 and a 100-byte file, bytes 100 to 255 become 0xFF.
    // Bytes past size are never read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::fill(table + got, table + size, uint8_t{0xFF});
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure so the loop cannot spin.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

JobValues CurrentJobValues(const OpsState& ops, const DataFileSettings& files, const JobSpareWords& spare) {
  JobValues v;
  v.mfr = ops.SelectedMfr;
  // The type is indexed only for a manufacturer in range, otherwise 0.
  v.type = ops.SelectedMfr < ManufacturerCount ? ops.SelectedType[ops.SelectedMfr] : 0;
  v.dataFileName = files.DataFileName;
  v.fileFormat = files.FileFormat;
  v.unusedByteMode = files.UnusedByteMode;
  v.fileStart = ops.FileStart;
  v.fileEnd = ops.FileEnd;
  v.loadBufferStart = files.LoadBufferStart;
  v.deviceStart = ops.DeviceStart;
  v.deviceEnd = ops.DeviceEnd;
  v.bufferStart = ops.BufferStart;
  v.autoSteps = ops.AutoSteps;
  v.byteSelect = ops.ByteSelect;
  v.programOptions = ops.ProgramOptions;
  v.lockSelection = ops.LockSelection;
  v.spare1 = spare.JobSpareWord1;
  v.spare2 = spare.JobSpareWord2;
  for (int i = 0; i < 4; ++i) v.configBytes[i] = ops.ConfigBytes[static_cast<std::size_t>(i)];
  v.encrFileName = files.EncrFileName;
  const SerialNumberRecord& s = ops.SerialNumberSettings;
  v.serialEnable = s.enable;
  v.serialLength = s.length;
  v.serialDecimal = s.decimal;
  v.serialByteOrder = s.byteOrder;
  v.serialDeviceAddress = s.deviceAddress;
  v.serialText = s.text;
  return v;
}

std::string FormatJobText(const JobValues& v) {
  std::string t;
  auto line = [&t](const std::string& s) { t += s + "\n"; };
  line(std::to_string(v.mfr));
  line(std::to_string(v.type));
  line(v.dataFileName);
  line(std::to_string(v.fileFormat));
  line(std::to_string(v.unusedByteMode));
  // The addresses are written without padding and the option words as "%X"; both read back through
  // ReadHex.
  for (uint32_t x : {v.fileStart, v.fileEnd, v.loadBufferStart, v.deviceStart, v.deviceEnd, v.bufferStart})
    line(Hex(x));
  for (uint32_t x : {v.autoSteps, v.byteSelect, v.programOptions, v.lockSelection, v.spare1, v.spare2})
    line(Hex(x, "%X"));
  for (uint8_t b : v.configBytes) line(std::to_string(b));
  line(v.encrFileName);
  // The flags are "%d" fields: a value read as negative goes back as it came.
  auto flag = [](uint32_t f) { return std::to_string(static_cast<int32_t>(f)); };
  line(flag(v.serialEnable));
  line(Hex(v.serialLength, "%1X"));
  line(flag(v.serialDecimal));
  line(flag(v.serialByteOrder));
  // The device address is always eight digits, zero-padded.
  line(Hex(v.serialDeviceAddress, "%08lX"));
  line(v.serialText);
  return t;
}

JobParse ParseJobText(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // At most 28 lines are split; text after them is ignored, and a last line without '\n' still
  // counts.
  while (at < text.size() && lines.size() < static_cast<std::size_t>(kJobFileLines)) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }

  JobParse parse;
  JobValues v;
  int n = 0;  // the line being read, 1-based
  // n is advanced before this check, so the failing line is named: a 10-line file fails as missing
  // at n = 11.
  auto missing = [&] { return static_cast<std::size_t>(n) > lines.size(); };
  auto text_ = [&](std::string& out) {
    ++n;
    if (missing()) return false;
    out = lines[static_cast<std::size_t>(n - 1)];
    return true;
  };
  auto dec = [&](int64_t& out) {
    ++n;
    if (missing()) return false;
    const auto value = ReadDecimal(lines[static_cast<std::size_t>(n - 1)]);
    if (!value) return false;
    out = *value;
    return true;
  };
  auto hex = [&](uint32_t& out) {
    ++n;
    if (missing()) return false;
    const auto value = ReadHex(lines[static_cast<std::size_t>(n - 1)]);
    if (!value) return false;
    out = *value;
    return true;
  };
  auto flag = [&](uint32_t& out) {
    int64_t value = 0;
    if (!dec(value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
  };

  int64_t config[4] = {};
  std::string serialText;
  // The && chain stops at the first field that fails, leaving n on that line; the order of calls
  // is the order of the lines that FormatJobText writes.
  const bool ok = dec(v.mfr) && dec(v.type) && text_(v.dataFileName) && dec(v.fileFormat) && dec(v.unusedByteMode) &&
                  hex(v.fileStart) && hex(v.fileEnd) && hex(v.loadBufferStart) && hex(v.deviceStart) &&
                  hex(v.deviceEnd) && hex(v.bufferStart) && hex(v.autoSteps) && hex(v.byteSelect) &&
                  hex(v.programOptions) && hex(v.lockSelection) && hex(v.spare1) && hex(v.spare2) && dec(config[0]) &&
                  dec(config[1]) && dec(config[2]) && dec(config[3]) && text_(v.encrFileName) && flag(v.serialEnable) &&
                  hex(v.serialLength) && flag(v.serialDecimal) && flag(v.serialByteOrder) &&
                  hex(v.serialDeviceAddress) && text_(serialText);
  if (!ok) {
    parse.badLine = n;
    return parse;
  }
  // Each configuration value is cast to a byte here.
  for (int i = 0; i < 4; ++i) v.configBytes[i] = static_cast<uint8_t>(config[i]);
  // Only the serial text is trimmed; file names keep their blanks.
  v.serialText = Trimmed(serialText);
  parse.values = v;
  return parse;
}

int ReadJobFile(const JobFileParts& parts, JobFileHost& host, const std::string& path) {
  OpsState& ops = parts.ops;
  bool cut = false;
  const std::optional<std::string> text = ReadHead(path, cut);
  if (!text) return Refuse(WithPath(kJobOpenError, path), "");
  std::string head = *text;
  // A line cut at the end of what was read is not a whole line.
  if (cut) head.erase(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1);
  const JobParse parse = ParseJobText(head);
  if (!parse.values) return Refuse(WithPath(kJobFileBad, path, parse.badLine), "");
  const JobValues& v = *parse.values;
  // Set before the range checks; the job's own words replace them only if the reading gets past
  // the data-file check.
  ops.AutoSteps = 0xFFFF;
  ops.ProgramOptions = 3;

  // The manufacturer is checked before it indexes SelectedType, and the type against that
  // manufacturer's TypeCount.
  if (v.mfr < 0 || v.mfr >= ManufacturerCount) return Refuse("Mfr Number Error !", kWarningCaption);
  const auto mfr = static_cast<uint32_t>(v.mfr);
  if (v.type < 0 || v.type >= TypeCount(mfr)) return Refuse("Type Number Error !", kWarningCaption);
  ops.SelectedType[mfr] = static_cast<uint32_t>(v.type);
  ops.SelectedMfr = mfr;
  const DeviceTypeRecord& device = *ops.CurrentDevice();
  StatusPanelSink* panel = host.Panel();
  // The panel is null when it is not open, so each panel update is skipped then.
  if (panel) {
    panel->SetPanelText(PanelField::Mfr, ManufacturerName(mfr));
    panel->SetPanelText(PanelField::Type, device.name);
  }

  DeviceSelection selection(parts.commands, ops, parts.services, panel);
  // The device is applied and its driver loaded before the data file is checked, so a later
  // refusal leaves the new device selected.
  selection.ApplySelectedDevice();
  LoadDeviceDriver(parts.commands, DriverOf(device), host.DriverImages(), parts.progress, nullptr);
  parts.services.SelectBufferKind();

  parts.files.DataFileName = v.dataFileName;
  // Only that the data file opens is checked here; the load further down reads it.
  if (!FileOpens(parts.files.DataFileName)) return Refuse(kLoadFileError, kLoadFileCaption);

  // The Auto steps keep their low 16 bits; the spare words are likewise cut to 16 bits.
  ops.AutoSteps = v.autoSteps & 0xFFFF;
  ops.ByteSelect = v.byteSelect;
  ops.ProgramOptions = v.programOptions;
  ops.LockSelection = v.lockSelection;
  parts.spare.JobSpareWord1 = static_cast<uint16_t>(v.spare1);
  parts.spare.JobSpareWord2 = static_cast<uint16_t>(v.spare2);

  if (v.fileFormat < 0 || v.fileFormat >= kFileFormatCount)
    return Refuse("File Format Select Error !", kLoadFileCaption);
  if (v.unusedByteMode < 0 || v.unusedByteMode > kFillFF) return Refuse("Unused Byte Select Error !", kLoadFileCaption);
  // fileStart 0x100 with fileEnd 0xFF is refused; equal addresses pass.
  if (v.fileEnd < v.fileStart) return Refuse("END ADDRESS ERROR", kLoadFileCaption);
  // The load start must lie inside the buffer.
  if (v.loadBufferStart >= ops.BufferSizeBytes) return Refuse("BUFFER START ADDRESS ERROR", kLoadFileCaption);
  parts.files.LoadBufferStart = v.loadBufferStart;
  parts.files.UnusedByteMode = static_cast<uint32_t>(v.unusedByteMode);
  ops.FileStart = v.fileStart;
  ops.FileEnd = v.fileEnd;
  parts.files.FileFormat = static_cast<uint32_t>(v.fileFormat);

  // The end is bounded by the DeviceEnd that ops holds as the selection left it.
  if (v.deviceEnd > ops.DeviceEnd)
    return Refuse("Device end out of range", kTargetZoneCaption, platform::Icon::Question);
  if (v.deviceEnd < v.deviceStart || v.deviceStart < AppliedDeviceZone(device).start)
    return Refuse("Device start out of range", kTargetZoneCaption, platform::Icon::Question);
  // Computed in 64 bits, so a zone of 0 to 0xFFFFFFFF gives 2^32 instead of wrapping to 0.
  const uint64_t length = uint64_t{v.deviceEnd} - v.deviceStart + 1;
  // Written so nothing overflows. With a buffer of 0x10000 and a start of 0xF000, a zone of 0 to
  // 0xFFF (0x1000 bytes) fits, and 0 to 0x1000 is refused.
  if (v.bufferStart > ops.BufferSizeBytes || ops.BufferSizeBytes - v.bufferStart < length)
    return Refuse("Buffer start out of range", kTargetZoneCaption, platform::Icon::Question);
  ops.DeviceStart = v.deviceStart;
  ops.DeviceEnd = v.deviceEnd;
  ops.BufferStart = v.bufferStart;
  // Device 0x100 to 0x1FF with buffer start 0x2000 gives buffer end 0x20FF.
  ops.BufferEnd = ops.DeviceEnd - ops.DeviceStart + ops.BufferStart;
  if (panel) {
    panel->SetPanelText(PanelField::DeviceStart, Hex(ops.DeviceStart, "%06lX"));
    panel->SetPanelText(PanelField::DeviceEnd, Hex(ops.DeviceEnd, "%06lX"));
    panel->SetPanelText(PanelField::BufferStart, Hex(ops.BufferStart, "%06lX"));
    panel->SetPanelText(PanelField::BufferEnd, Hex(ops.BufferEnd, "%06lX"));
  }
  // The ranges are pushed on only after ops holds the new zone.
  selection.SyncBufferRanges();
  parts.commands.RestoreDeviceRange(TargetZoneOf(ops));

  BufferFileLoader loader(ops, parts.commands, parts.transfers, parts.services, parts.progress, &host);
  // A load result of 0 is the failure.
  if (loader.LoadFileToBuffer(parts.files.DataFileName, parts.files.FileFormat, ops.FileStart, ops.FileEnd,
                              parts.files.LoadBufferStart, parts.files.UnusedByteMode) == 0)
    return Refuse(kLoadFileError, kLoadFileCaption);

  // A register or table send the programmer did not take ends the read: an
  // Auto run after it would program what the programmer held before.
  ConfigTransfers config(parts.commands);
  // The bytes are stored even when the device takes no configuration; they are sent only when
  // configKind is nonzero, and any nonzero send result fails.
  for (int i = 0; i < 4; ++i) ops.ConfigBytes[static_cast<std::size_t>(i)] = v.configBytes[i];
  if (device.configKind != 0 && config.SetConfigRegisters(device, ops.CurFamily, ops.ConfigBytes) != 0)
    return Refuse(kJobConfigSendError, kProgrammerCaption);

  parts.files.EncrFileName = v.encrFileName;
  // The name "None" means no table file, so nothing is read or sent.
  if (parts.files.EncrFileName != kNoEncrFile) {
    // Bounded by the buffer too, so the read never runs past EncrBuffer.
    const std::size_t size = std::min<std::size_t>(device.securityTableSize, ops.EncrBuffer.size());
    if (!ReadTableFile(parts.files.EncrFileName, ops.EncrBuffer.data(), size))
      return Refuse(WithPath(kJobOpenError, parts.files.EncrFileName), "");
    if (config.WriteEncrTable(device, ops.EncrBuffer) != 0)
      return Refuse(ops.EncrTitle + kJobTableSendError, kProgrammerCaption);
  }

  {
    // The busy cursor is held only while the checksum is shown.
    BusyCursor busy(&host);
    parts.services.ShowBufferChecksum();
  }

  SerialNumberRecord& s = ops.SerialNumberSettings;
  // Enable, decimal and byte order are taken as read; length, address and text go through
  // CompleteSerialSettings, whose failure makes the result 0.
  s.enable = v.serialEnable;
  s.decimal = v.serialDecimal;
  s.byteOrder = v.serialByteOrder;
  if (!CompleteSerialSettings(ops, {v.serialLength, v.serialDeviceAddress, v.serialText})) return 0;
  return 1;
}

int LoadJobFile(const JobFileParts& parts, JobFileHost& host) {
  // false asks the load dialog.
  const std::optional<std::string> path = host.AskJobPath(false);
  if (!path) return 0;
  return ReadJobFile(parts, host, *path);
}

bool WriteJobFile(const JobFileParts& parts, JobFileHost& host, const std::string& path) {
  const JobValues values = CurrentJobValues(parts.ops, parts.files, parts.spare);
  // Each value is one line, so a name holding "\r" or "\n" would shift every line after it; such a
  // job is refused before anything is written.
  for (const std::string* name : {&values.dataFileName, &values.encrFileName})
    if (name->find_first_of("\r\n") != std::string::npos) {
      Refuse(kJobNameUnstorable, "", platform::Icon::Warning);
      return false;
    }
  const std::string text = FormatJobText(values);

  BusyCursor busy(&host);
  std::string temp;
  int fd = -1;
  // Tries path.tmp0 to path.tmp99. O_EXCL never overwrites an existing file, and any error other
  // than EEXIST stops the search.
  for (int i = 0; i < 100 && fd < 0; ++i) {
    temp = path + ".tmp" + std::to_string(i);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool written = fd >= 0 && WriteAll(fd, text);
  // A failed close counts as a failed write, so the target is not replaced.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  // rename replaces the chosen file in one step, only after every byte is written.
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = false;
  if (!written) {
    // The temporary file is removed only when this call created it.
    if (fd >= 0) ::unlink(temp.c_str());
    Refuse(WithPath(kJobCannotWrite, path), "", platform::Icon::Warning);
  }
  return written;
}

int SaveJobFile(const JobFileParts& parts, JobFileHost& host) {
  const std::optional<std::string> path = host.AskJobPath(true);
  if (!path) return 0;
  return WriteJobFile(parts, host, *path) ? 1 : 0;
}

}  // namespace zolvek
