// Feeds arbitrary bytes to the job file reader as a job file's text and
// judges what it makes of them by a plain second reading
// (tests/fuzz/plain_job_file.h) and a plain walk through the reader's checks
// in their order:
//  - the parse gives the 28 values the plain reading gives, or refuses the
//    same line;
//  - a save writes each value with its line's format string, and what it
//    writes reads back as the same job;
//  - ReadJobFile, on the simulated programmer over COM, shows the messages
//    the walk expects (text, caption, icon) and gives its result; every
//    setting it makes is the job's once its step is passed and as it was
//    where the reading stopped before that step and before the device was
//    applied; the data file's bytes are in the buffer, the table file in
//    the table, and the serial number is completed.
// Each '@' of the input stands for the path of a scratch folder and a '/'.
// The folder holds a data file of each format (one also under a name with a
// blank), two table files, a folder and a named pipe; a file read in a format
// not its own is judged by the plain reading of tests/fuzz/plain_buffer_file.h.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/programmer_link.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/auto/job_file.h"
#include "programmer/ui/core/files/buffer_file_formats.h"
#include "sim/programmer/programmer.h"
#include "tests/fuzz/plain_buffer_file.h"
#include "tests/fuzz/plain_job_file.h"
#include "tests/programmer/link/sim_serial_line.h"

namespace {

using namespace zolvek;
using fuzz::job::PlainJob;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "job file: %s\n", what);
  std::abort();
}

// Unbuffered, as every input writes its job.
void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Check(fd >= 0, "cannot write the scratch file");
  const bool written = bytes.empty() || ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  Check(written, "cannot write the scratch file");
}

// ------------------------------------------------ the scratch folder

// A file of the folder and the data it holds in its own format (none for a
// table file).
struct Made {
  std::string name;
  std::string bytes;
  char kind = 0;  // 'b' binary, 'h' Intel HEX, 'm' S-records, 'a' ASCII-Hex, 't' a table file
  uint64_t at = 0;  // the file address of data[0] in its format
  std::vector<uint8_t> data;
};

std::string Hex2(unsigned v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// The data files hold no mark of another text format (binary bytes none of
// ':', 'S', 's', 0x01 or 0x12), so read in another format they hold no data.
// The long table's bytes take every value, so that the table reader is
// judged on all of them; read as a data file in a text format, its marks are
// data, which the walk takes from the plain second reading.
std::vector<Made> MakeFiles() {
  std::vector<Made> files;
  Made b{"b", "", 'b', 0, {}};
  for (int i = 0; i < 0x200; ++i) b.data.push_back(static_cast<uint8_t>(0x80 + (i * 37) % 0x7F));
  b.bytes.assign(b.data.begin(), b.data.end());
  files.push_back(b);
  b.name = "b b";
  files.push_back(b);

  Made h{"h", ":020000040001F9\n", 'h', 0x10000, {}};
  for (int r = 0; r < 4; ++r) {
    std::string record = "10" + Hex2(0) + Hex2(r * 16) + "00";
    unsigned sum = 0x10 + r * 16;
    for (int i = 0; i < 16; ++i) {
      const auto v = static_cast<uint8_t>(r * 16 + i * 5 + 1);
      h.data.push_back(v);
      record += Hex2(v);
      sum += v;
    }
    h.bytes += ":" + record + Hex2(0x100 - (sum & 0xFF)) + "\n";
  }
  h.bytes += ":00000001FF\n";
  files.push_back(h);

  Made m{"m", "", 'm', 0xF0, {}};
  for (int r = 0; r < 2; ++r) {
    const unsigned address = 0xF0 + r * 16;
    std::string record = "13" + Hex2(address >> 8) + Hex2(address);
    unsigned sum = 0x13 + (address >> 8) + (address & 0xFF);
    for (int i = 0; i < 16; ++i) {
      const auto v = static_cast<uint8_t>(0xC0 - r * 16 - i);
      m.data.push_back(v);
      record += Hex2(v);
      sum += v;
    }
    m.bytes += "S1" + record + Hex2(~sum) + "\n";
  }
  m.bytes += "S9030000FC\n";
  files.push_back(m);

  Made a{"a", "\x12$A0100,\n", 'a', 0x100, {}};
  for (int i = 0; i < 0x30; ++i) {
    const auto v = static_cast<uint8_t>(i * 11 + 7);
    a.data.push_back(v);
    a.bytes += Hex2(v) + (i % 16 == 15 ? "\n" : " ");
  }
  a.bytes += "\x14";
  files.push_back(a);

  Made t{"t", "", 't', 0, {}};
  for (int i = 0; i < 0x30; ++i) t.bytes += static_cast<char>(0x40 + i);
  files.push_back(t);
  t.name = "T";
  t.bytes.clear();
  for (int i = 0; i < 0x900; ++i) t.bytes += static_cast<char>(i * 3);
  files.push_back(t);
  return files;
}

// In memory where the system has it; removed when the process ends.
std::string MakeFolder() {
  std::error_code ec;
  std::string dir = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  dir += "/zolvek-job-fuzz-XXXXXX";
  Check(::mkdtemp(dir.data()) != nullptr, "cannot make the scratch folder");
  return dir;
}

// The format a made file is read in by its own reader.
std::optional<uint32_t> OwnFormat(char kind) {
  if (kind == 'h') return kFormatIntelHex;
  if (kind == 'm') return kFormatMotorola;
  if (kind == 'a') return kFormatAsciiSpace;
  return std::nullopt;
}

struct Folder {
  Folder() : path(MakeFolder()), files(MakeFiles()) {
    for (const Made& f : files) {
      WriteFile(path + "/" + f.name, f.bytes);
      // The walk's two sources of a file's data agree where both apply.
      if (const auto format = OwnFormat(f.kind)) {
        const fuzz::buffer::Reading r = fuzz::buffer::Read(*format, f.bytes);
        bool same = r.failure.empty() && r.bytes.size() == f.data.size();
        for (std::size_t i = 0; same && i < f.data.size(); ++i)
          same = r.bytes[i].first == f.at + i && r.bytes[i].second == f.data[i];
        Check(same, "a made file's data differs from its plain reading");
      }
    }
    Check(::mkdir((path + "/dir").c_str(), 0700) == 0, "cannot make the scratch folder's folder");
    Check(::mkfifo((path + "/pipe").c_str(), 0600) == 0, "cannot make the scratch folder's pipe");
  }
  std::string path;
  std::vector<Made> files;
};

const Folder& TheFolder() {
  static const Folder* folder = [] {
    auto* f = new Folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TheFolder().path, ec);
    });
    return f;
  }();
  return *folder;
}

// What a name in a job file leads to: a file that does not open (opened as
// no open may wait, on a pipe), one that is not a regular file, one of the
// folder's, or a file of the system whose bytes the walk does not know.
enum class Named { DoesNotOpen, NotAFile, Made, Other };

Named Classify(const std::string& name, const Made*& made) {
  made = nullptr;
  // The name as the system takes it.
  const char* c = name.c_str();
  const int fd = ::open(c, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Named::DoesNotOpen;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) return Named::NotAFile;
  char* real = ::realpath(c, nullptr);
  const std::string r = real ? real : "";
  std::free(real);
  for (const Made& f : TheFolder().files)
    if (r == TheFolder().path + "/" + f.name) made = &f;
  return made ? Named::Made : Named::Other;
}

// ------------------------------------------------ the rig

class Images final : public DriverImageSource {
public:
  std::optional<std::vector<uint8_t>> Find(std::string_view) const override { return std::vector<uint8_t>(64, 0x5A); }
};

class Host final : public JobFileHost, public StatusPanelSink {
public:
  std::optional<std::string> AskJobPath(bool) override { return std::nullopt; }
  StatusPanelSink* Panel() override { return this; }
  const DriverImageSource& DriverImages() override { return images; }
  void SetBusyCursor(bool busy) override { depth += busy ? 1 : -1; }
  void SetPanelText(PanelField field, const std::string& text) override { fields[field] = text; }

  Images images;
  int depth = 0;
  std::map<PanelField, std::string> fields;
};

// The settings a job reaches (PcBuffer aside).
struct Settings {
  OpsState ops;
  DataFileSettings files;
  JobSpareWords spare;
};

// A programmer on COM with the start-up device applied. Before each input
// every setting a job reaches takes a value of its own again; the buffers
// keep what the inputs before stored, since only the bytes an input stores
// are looked at.
struct Rig {
  Rig() {
    state.LinkKind = kLinkCom;
    Check(link.Com().ComOpen(1) == 1, "the simulated line does not open");
    state.OpCodeOffset = OpCodeOffsetFor(kLinkCom);
    state.NoMonitor = 0;
    ops.ProgrammerReady = 1;
    ops.AllocatePcBuffer();
    services.SelectBufferKind();
    DeviceSelection(commands, ops, services).ApplySelectedDevice();

    OpsState& o = start.ops;
    o = ops;
    o.PcBuffer.clear();
    o.AutoSteps = 0x1357;
    o.ProgramOptions = 0x2468;
    o.ByteSelect = 0x0B0B;
    o.LockSelection = 0x0C0C;
    o.FileStart = 0x13;
    o.FileEnd = 0x31;
    o.DeviceStart = 0x10;
    o.DeviceEnd = 0x20;
    o.BufferStart = 0x30;
    o.BufferEnd = 0x40;
    for (uint32_t m = 0; m < ManufacturerCount; ++m) o.SelectedType[m] = m % 3;
    o.ConfigBytes = {0x11, 0x22, 0x33, 0x44};
    o.EncrBuffer.fill(0xA5);
    o.SerialNumberSettings = {7, 5, 3, 9, 0xDEAD, 0xBEEF, "before", 1, 2, 3, 4, {9, 8, 7, 6, 5, 4, 3, 2}};
    start.files = {"before data", 6, 1, 0x77, "before table"};
    start.spare = {0x1111, 0x2222};
  }
  ~Rig() { link.CloseAll(); }

  void Reset() {
    std::vector<uint8_t> buffer = std::move(ops.PcBuffer);
    ops = start.ops;
    ops.PcBuffer = std::move(buffer);
    files = start.files;
    spare = start.spare;
    host.fields.clear();
    host.depth = 0;
    messages.Clear();
    prog.Log().Clear();
  }

  platform::VirtualClock clock{1000};
  platform::ScopedClock scopedClock{clock};
  platform::RecordingMessages messages;
  platform::ScopedMessages scopedMessages{messages};
  sim::programmer::Programmer prog;
  LinkState state;
  ProgrammerLink link{state, [this](int n) -> std::unique_ptr<SerialLine> {
                        return n == 1 ? std::make_unique<zolvek::testing::SimSerialLine>(prog, clock) : nullptr;
                      }};
  Commands commands{link};
  OpsState ops;
  DataFileSettings files;
  JobSpareWords spare;
  BufferTransfers transfers{commands};
  BufferServices services{commands, ops};
  Progress progress{state};
  Host host;
  Settings start;
};

// ------------------------------------------------ the plain walk

// The step where a reading stops; kDone when it does not.
enum Step {
  kParse = 2,
  kDevice = 3,
  kDataFile = 6,
  kLoadSettings = 8,
  kZone = 9,
  kLoad = 11,
  kTable = 13,
  kSerial = 15,
  kDone = 16
};

struct Expect {
  bool judged = true;  // false: a name leads to a file of the system the walk does not know
  Step stop = kDone;
  std::vector<platform::Message> messages;
  const DeviceTypeRecord* device = nullptr;
  uint32_t bufferBytes = 0;
  std::vector<std::pair<uint64_t, uint8_t>> stored;  // buffer address, byte
  std::vector<uint8_t> table;  // the table's first bytes, when a table file was read
  SerialNumberRecord serial;
};

void Say(Expect& e, const std::string& text, const char* caption, platform::Icon icon = platform::Icon::Error) {
  e.messages.push_back({text, caption, platform::Buttons::Ok, icon});
}

std::string Hex(const char* format, uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, format, static_cast<unsigned long long>(v));
  return b;
}

// The load of the data file: the messages and whether it took. Read in its
// own format a file holds the data it was made with, else what the plain
// second reading finds in its bytes.
bool PlainLoad(Expect& e, const std::string& path, const Made& f, const PlainJob& j) {
  auto say = [&](const std::string& text) { Say(e, text, ""); };
  const auto format = static_cast<uint32_t>(j.format);
  fuzz::buffer::Reading r;
  if (OwnFormat(f.kind) == (format >= kFormatAsciiSpace ? kFormatAsciiSpace : format)) {
    for (std::size_t i = 0; i < f.data.size(); ++i) r.bytes.push_back({f.at + i, f.data[i]});
    r.dataBytes = f.data.size();
  } else {
    r = fuzz::buffer::Read(format, f.bytes);
  }
  if (!r.failure.empty()) {
    say(path + " format error!\nLine " + std::to_string(r.failLine) + ": " + r.failure);
    return false;
  }
  if (r.noStartMark) {
    say(path + " has no ASCII-Hex start mark!");
    return false;
  }
  if (r.dataBytes == 0) {
    say(path + " holds no " + FileFormatName(format) + " data!");
    return false;
  }
  // A later byte for a buffer address replaces an earlier one.
  std::map<uint64_t, uint8_t> stored;
  bool inRange = false, beyond = false;
  for (const auto& [a, byte] : r.bytes) {
    if (a < j.fileStart || a > j.fileEnd) continue;
    inRange = true;
    const uint64_t dest = j.loadStart + (a - j.fileStart);
    if (dest >= e.bufferBytes) {
      beyond = true;
      continue;
    }
    stored[dest] = byte;
  }
  if (!inRange) {
    say(path + " has no data at file addresses " + Hex("%08llX", j.fileStart) + " to " + Hex("%08llX", j.fileEnd) +
        "!");
    return false;
  }
  if (beyond) say("Some BIN code out of range !");
  e.stored.assign(stored.begin(), stored.end());
  return !e.stored.empty();
}

// The serial-number dialog's OK from the length on.
void PlainSerial(Expect& e, const PlainJob& j) {
  SerialNumberRecord& s = e.serial;
  auto refuse = [&](const char* text) {
    s.enable = 0;
    Say(e, text, "Serial Number Error");
    e.stop = kSerial;
  };
  s.enable = static_cast<uint32_t>(j.serialEnable);
  s.decimal = static_cast<uint32_t>(j.serialDecimal);
  s.byteOrder = static_cast<uint32_t>(j.serialByteOrder);
  const uint32_t n = j.serialLength;
  if (n < 1 || n > 8) return refuse("Input Serial Number Length Error");
  s.length = n;
  const bool decimal = j.serialDecimal != 0;
  static constexpr uint32_t kLow[2][8] = {
      {0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {99, 9999, 999999, 99999999, 99999999, 99999999, 99999999, 99999999}};
  static constexpr uint32_t kHigh[2][8] = {{0, 0, 0, 0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF},
                                           {0, 0, 0, 0, 99, 9999, 999999, 99999999}};
  s.lowLimit = kLow[decimal][n - 1];
  s.highLimit = kHigh[decimal][n - 1];

  const bool checked = j.serialEnable != 0;
  if (checked && j.serialAddress < j.deviceStart) return refuse("S/N start address less than Device start address");
  const int64_t at = int64_t{j.bufferStart} + int64_t{j.serialAddress} - int64_t{j.deviceStart};
  const bool fits32 = at >= 0 && at <= int64_t{UINT32_MAX};
  if (checked && !fits32) return refuse("S/N start address out of buffer range");
  s.deviceAddress = j.serialAddress;
  s.bufferAddress = fits32 ? static_cast<uint32_t>(at) : 0;
  if (checked && uint64_t{s.bufferAddress} + n > e.bufferBytes) return refuse("S/N start address out of buffer range");

  const std::string& typed = j.serialText;
  if (typed.size() > 16) return refuse("Out of Serial Number Range");
  uint32_t half[2] = {};
  const std::string digits = std::string(16 - typed.size(), '0') + typed;
  for (std::size_t i = 0; i < 16; ++i) {
    const char c = digits[i];
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (!decimal && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (!decimal && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) return refuse("Out of Serial Number Range");
    half[i / 8] = half[i / 8] * (decimal ? 10 : 16) + static_cast<uint32_t>(v);
  }
  s.high = half[0];
  s.low = half[1];
  if (s.high > s.highLimit || s.low > s.lowLimit) return refuse("Out of Serial Number Range");
  const std::string all =
      decimal ? Hex("%08llu", s.high) + Hex("%08llu", s.low) : Hex("%08llX", s.high) + Hex("%08llX", s.low);
  s.text = all.substr(16 - 2 * n);
  for (uint32_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(std::stoul(s.text.substr(2 * i, 2), nullptr, 16));
    s.bytes[j.serialByteOrder != 0 ? n - 1 - i : i] = b;
  }
}

Expect Walk(const fuzz::job::PlainRead& read, const std::string& jobPath, const SerialNumberRecord& serialBefore) {
  Expect e;
  e.serial = serialBefore;
  auto stop = [&](Step step, const std::string& text, const char* caption,
                  platform::Icon icon = platform::Icon::Error) {
    Say(e, text, caption, icon);
    e.stop = step;
    return e;
  };
  if (!read.ok)
    return stop(kParse, jobPath + " is not a job file: line " + std::to_string(read.badLine) + " cannot be read.", "");
  const PlainJob& j = read.job;
  if (j.mfr < 0 || j.mfr >= static_cast<int32_t>(ManufacturerCount))
    return stop(kDevice, "Mfr Number Error !", "Warnning");
  const auto mfr = static_cast<uint32_t>(j.mfr);
  if (j.type < 0 || static_cast<uint32_t>(j.type) >= TypeCount(mfr))
    return stop(kDevice, "Type Number Error !", "Warnning");
  e.device = FindDeviceType(mfr, static_cast<uint32_t>(j.type));
  Check(e.device != nullptr, "a type of the catalogue has no record");
  // The buffer on COM without an SRAM card: the internal buffer's 128 KB,
  // or 1 MB of PC memory.
  e.bufferBytes = e.device->bufferKind == 1 ? 128 * 1024 : 1024 * 1024;

  const Made* data = nullptr;
  const Named dataNamed = Classify(j.dataFile, data);
  if (dataNamed == Named::Other) {
    e.judged = false;
    return e;
  }
  if (dataNamed == Named::DoesNotOpen) return stop(kDataFile, "Load File Error !", "LOAD FILE");

  if (j.format < 0 || j.format > 7) return stop(kLoadSettings, "File Format Select Error !", "LOAD FILE");
  if (j.fill < 0 || j.fill > 2) return stop(kLoadSettings, "Unused Byte Select Error !", "LOAD FILE");
  if (j.fileEnd < j.fileStart) return stop(kLoadSettings, "END ADDRESS ERROR", "LOAD FILE");
  if (j.loadStart >= e.bufferBytes) return stop(kLoadSettings, "BUFFER START ADDRESS ERROR", "LOAD FILE");

  // The device's own addresses: the top of the 64 KB space for the families
  // whose device sits there, else from 0.
  const uint32_t size = e.device->size;
  const bool top = e.device->family >= 0x23 && e.device->family <= 0x25;
  const uint32_t first = top ? 0x10000 - size : 0, last = top ? 0xFFFF : size - 1;
  const auto question = platform::Icon::Question;
  if (j.deviceEnd > last) return stop(kZone, "Device end out of range", "TARGET ZONE", question);
  if (j.deviceEnd < j.deviceStart || j.deviceStart < first)
    return stop(kZone, "Device start out of range", "TARGET ZONE", question);
  const uint64_t length = uint64_t{j.deviceEnd} - j.deviceStart + 1;
  if (j.bufferStart > e.bufferBytes || e.bufferBytes - j.bufferStart < length)
    return stop(kZone, "Buffer start out of range", "TARGET ZONE", question);

  if (dataNamed == Named::NotAFile) {
    Say(e, j.dataFile + " open error!", "");
    return stop(kLoad, "Load File Error !", "LOAD FILE");
  }
  if (!PlainLoad(e, j.dataFile, *data, j)) return stop(kLoad, "Load File Error !", "LOAD FILE");

  if (j.encrFile != "None") {
    const Made* table = nullptr;
    const Named tableNamed = Classify(j.encrFile, table);
    if (tableNamed == Named::Other) {
      e.judged = false;
      return e;
    }
    if (tableNamed != Named::Made) return stop(kTable, j.encrFile + " open error!", "");
    const std::size_t bytes = std::min<std::size_t>(e.device->securityTableSize, kEncrBufferSize);
    e.table.assign(bytes, 0xFF);
    std::copy_n(table->bytes.begin(), std::min(bytes, table->bytes.size()), e.table.begin());
  }
  PlainSerial(e, j);
  return e;
}

// ------------------------------------------------ the judgement

void CheckParse(const fuzz::job::PlainRead& plain, const JobParse& parse) {
  if (!plain.ok) {
    Check(!parse.values.has_value(), "a job read where a line cannot be read");
    Check(parse.badLine == plain.badLine, "a refusal names another line");
    return;
  }
  Check(parse.values.has_value(), "a job refused whose every line reads");
  const JobValues& v = *parse.values;
  const PlainJob& j = plain.job;
  Check(v.mfr == j.mfr && v.type == j.type, "the device differs");
  Check(v.dataFileName == j.dataFile, "the data file name differs");
  Check(v.fileFormat == j.format && v.unusedByteMode == j.fill, "the format or fill mode differs");
  Check(v.fileStart == j.fileStart && v.fileEnd == j.fileEnd && v.loadBufferStart == j.loadStart,
        "the file range or load start differs");
  Check(v.deviceStart == j.deviceStart && v.deviceEnd == j.deviceEnd && v.bufferStart == j.bufferStart,
        "the Target Zone differs");
  Check(v.autoSteps == j.autoSteps && v.byteSelect == j.byteSelect && v.programOptions == j.programOptions &&
            v.lockSelection == j.lockSelection,
        "an option word differs");
  Check(v.spare1 == j.spare1 && v.spare2 == j.spare2, "a spare word differs");
  for (int i = 0; i < 4; ++i)
    Check(v.configBytes[i] == static_cast<uint8_t>(j.config[i]), "a configuration byte differs");
  Check(v.encrFileName == j.encrFile, "the table file name differs");
  Check(v.serialEnable == static_cast<uint32_t>(j.serialEnable) && v.serialLength == j.serialLength &&
            v.serialDecimal == static_cast<uint32_t>(j.serialDecimal) &&
            v.serialByteOrder == static_cast<uint32_t>(j.serialByteOrder) && v.serialDeviceAddress == j.serialAddress,
        "a serial-number setting differs");
  Check(v.serialText == j.serialText, "the serial text differs");

  const std::string written = FormatJobText(v);
  Check(written == fuzz::job::Format(j), "a save writes other text than the lines' format strings");
  const JobParse again = ParseJobText(written);
  Check(again.values.has_value() && FormatJobText(*again.values) == written, "a saved job reads back otherwise");
}

bool SameSerial(const SerialNumberRecord& a, const SerialNumberRecord& b) {
  return a.enable == b.enable && a.length == b.length && a.decimal == b.decimal && a.byteOrder == b.byteOrder &&
         a.deviceAddress == b.deviceAddress && a.bufferAddress == b.bufferAddress && a.text == b.text &&
         a.high == b.high && a.low == b.low && a.highLimit == b.highLimit && a.lowLimit == b.lowLimit &&
         a.bytes == b.bytes;
}

void CheckRead(const fuzz::job::PlainRead& plain, const Expect& e, Rig& rig, int result) {
  const Settings& before = rig.start;
  const OpsState& ops = rig.ops;
  const OpsState& was = before.ops;
  const PlainJob& j = plain.job;
  const Step s = e.stop;

  const std::vector<platform::Message> shown = rig.messages.Shown();
  bool same = shown.size() == e.messages.size();
  for (std::size_t i = 0; same && i < shown.size(); ++i)
    same = shown[i].text == e.messages[i].text && shown[i].caption == e.messages[i].caption &&
           shown[i].icon == e.messages[i].icon;
  if (!same) {
    for (const platform::Message& m : shown)
      std::fprintf(stderr, "shown: %s (%s)\n", m.text.c_str(), m.caption.c_str());
    for (const platform::Message& m : e.messages)
      std::fprintf(stderr, "expected: %s (%s)\n", m.text.c_str(), m.caption.c_str());
  }
  Check(same, "the messages differ (text, caption or icon)");
  Check(result == (s == kDone ? 1 : 0), "the result differs");
  Check(rig.host.depth == 0, "the cursor is left busy");

  // Before the device is applied: as before, but the two words of the first step.
  if (s <= kDevice) {
    Check(ops.AutoSteps == (s == kParse ? was.AutoSteps : 0xFFFF), "AutoSteps before the device");
    Check(ops.ProgramOptions == (s == kParse ? was.ProgramOptions : 3), "ProgramOptions before the device");
    Check(ops.SelectedMfr == was.SelectedMfr && ops.SelectedType == was.SelectedType, "the device changed");
    Check(ops.ByteSelect == was.ByteSelect && ops.LockSelection == was.LockSelection, "an option word changed");
    Check(ops.FileStart == was.FileStart && ops.FileEnd == was.FileEnd, "the file range changed");
    Check(ops.DeviceStart == was.DeviceStart && ops.DeviceEnd == was.DeviceEnd && ops.BufferStart == was.BufferStart &&
              ops.BufferEnd == was.BufferEnd,
          "the Target Zone changed");
    Check(ops.ConfigBytes == was.ConfigBytes && ops.EncrBuffer == was.EncrBuffer, "the registers or table changed");
    Check(rig.host.fields.empty(), "the panel changed");
  } else {
    Check(ops.SelectedMfr == static_cast<uint32_t>(j.mfr), "SelectedMfr");
    for (uint32_t m = 0; m < ManufacturerCount; ++m)
      Check(ops.SelectedType[m] == (m == ops.SelectedMfr ? static_cast<uint32_t>(j.type) : was.SelectedType[m]),
            "SelectedType");
    Check(rig.host.fields[PanelField::Mfr] == ManufacturerName(ops.SelectedMfr), "the panel's manufacturer");
    Check(rig.host.fields[PanelField::Type] == e.device->name, "the panel's type");
  }
  Check(rig.files.DataFileName == (s >= kDataFile ? j.dataFile : before.files.DataFileName), "DataFileName");
  if (s >= kLoadSettings) {
    Check(ops.AutoSteps == (j.autoSteps & 0xFFFF), "AutoSteps");
    Check(ops.ByteSelect == j.byteSelect && ops.ProgramOptions == j.programOptions &&
              ops.LockSelection == j.lockSelection,
          "an option word");
    Check(rig.spare.JobSpareWord1 == (j.spare1 & 0xFFFF) && rig.spare.JobSpareWord2 == (j.spare2 & 0xFFFF),
          "a spare word");
  } else {
    Check(
        rig.spare.JobSpareWord1 == before.spare.JobSpareWord1 && rig.spare.JobSpareWord2 == before.spare.JobSpareWord2,
        "a spare word changed");
  }
  if (s > kLoadSettings) {
    Check(rig.files.FileFormat == static_cast<uint32_t>(j.format) &&
              rig.files.UnusedByteMode == static_cast<uint32_t>(j.fill) && rig.files.LoadBufferStart == j.loadStart,
          "a load setting");
    Check(ops.FileStart == j.fileStart && ops.FileEnd == j.fileEnd, "the file range");
  } else {
    Check(rig.files.FileFormat == before.files.FileFormat && rig.files.UnusedByteMode == before.files.UnusedByteMode &&
              rig.files.LoadBufferStart == before.files.LoadBufferStart,
          "a load setting changed");
  }
  if (s > kZone) {
    Check(ops.DeviceStart == j.deviceStart && ops.DeviceEnd == j.deviceEnd && ops.BufferStart == j.bufferStart,
          "the Target Zone");
    Check(ops.BufferEnd == j.deviceEnd - j.deviceStart + j.bufferStart, "BufferEnd");
    Check(rig.host.fields[PanelField::DeviceStart] == Hex("%06llX", j.deviceStart) &&
              rig.host.fields[PanelField::DeviceEnd] == Hex("%06llX", j.deviceEnd) &&
              rig.host.fields[PanelField::BufferStart] == Hex("%06llX", j.bufferStart) &&
              rig.host.fields[PanelField::BufferEnd] == Hex("%06llX", ops.BufferEnd),
          "the panel's range fields");
  }
  if (s > kLoad) {
    std::vector<uint8_t> internal;
    if (!ops.BufferKind.IsPcMemory())
      rig.prog.Access([&](sim::programmer::Engine& engine) { internal = engine.InternalBuffer(); });
    const std::vector<uint8_t>& buffer = ops.BufferKind.IsPcMemory() ? ops.PcBuffer : internal;
    for (const auto& [at, byte] : e.stored)
      Check(at < buffer.size() && buffer[at] == byte, "the data file's byte is not in the buffer");
    for (int i = 0; i < 4; ++i)
      Check(ops.ConfigBytes[static_cast<std::size_t>(i)] == static_cast<uint8_t>(j.config[i]), "ConfigBytes");
  }
  Check(rig.files.EncrFileName == (s >= kTable ? j.encrFile : before.files.EncrFileName), "EncrFileName");
  if (s > kTable) Check(std::equal(e.table.begin(), e.table.end(), ops.EncrBuffer.begin()), "the table");
  Check(SameSerial(ops.SerialNumberSettings, e.serial), "the serial-number settings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folder& folder = TheFolder();
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '@')
      text += folder.path + "/";
    else
      text += static_cast<char>(data[i]);
  }
  const std::string jobPath = folder.path + "/job.cfg";
  WriteFile(jobPath, text);

  // What the reader reads of the file: its first kJobFileMaxBytes, without
  // a line cut at their end.
  std::string head = text;
  if (head.size() > kJobFileMaxBytes) {
    head.resize(kJobFileMaxBytes);
    const std::size_t end = head.rfind('\n');
    head.resize(end == std::string::npos ? 0 : end + 1);
  }
  const fuzz::job::PlainRead plain = fuzz::job::Read(head);
  CheckParse(plain, ParseJobText(head));

  static Rig* rig = new Rig;
  rig->Reset();
  const Expect e = Walk(plain, jobPath, rig->ops.SerialNumberSettings);
  const JobFileParts parts{rig->ops,       rig->files,    rig->spare,   rig->commands,
                           rig->transfers, rig->services, rig->progress};
  const int result = ReadJobFile(parts, rig->host, jobPath);
  if (e.judged) CheckRead(plain, e, *rig, result);
  return 0;
}
