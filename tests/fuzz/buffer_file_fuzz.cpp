// Feeds arbitrary bytes to the programmer's buffer file loader as a file
// (with a blank in its name) in each of the four readers' formats, into a
// 64 KB buffer in PC memory, and compares every load with a plain second
// reading of the bytes:
//  - the result and the messages, in order;
//  - the buffer, byte for byte: untouched after a refusal, else pre-filled
//    with 0x00 and written with exactly the data the file range takes.
// The file range and the load's buffer start come from a small table, picked
// by a hash of the input, so that ranges, offsets, the buffer's end and the
// 4 G boundary are all reached.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "programmer/link/buffer_transfers.h"
#include "programmer/link/commands.h"
#include "programmer/link/programmer_link.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ui/core/files/buffer_file_formats.h"
#include "programmer/ui/core/files/buffer_file_loader.h"

namespace {

using namespace zolvek;

constexpr uint32_t kBufferBytes = 0x10000;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz oracle: %s\n", what);
  std::abort();
}

const std::string& Folder() {
  static std::string folder;
  if (folder.empty()) {
    std::error_code ec;
    std::string dir = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    dir += "/zolvek-buffer-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    folder = dir;
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(folder, e);
    });
  }
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Check(fd >= 0, "cannot write the scratch file");
  const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  Check(written, "cannot write the scratch file");
}

struct Params {
  uint64_t fileStart, fileEnd, bufferStart;
};
constexpr Params kParams[] = {
    {0, 0xFFFF, 0},    {0x10, 0x3F, 0xFFF0},           {0, 0xFFFFFFFF, 0x8000},
    {0x100, 0x1FF, 0}, {0xFFFFFF00, 0xFFFFFFFF, 0x10}, {0x12345, 0x12345, 0xFFFF},
};

// ------------------------------------------------ the second reading

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Expect {
  std::string failure;  // the format error's reason, or empty
  uint64_t failLine = 0;
  bool noStartMark = false;
  uint64_t dataBytes = 0;
  std::vector<std::pair<uint64_t, uint8_t>> bytes;  // file address, byte
};

uint64_t LineOf(std::string_view t, std::size_t at) {
  return 1 + static_cast<uint64_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The record starting at `at`: its text up to CR, LF or the end.
std::string_view RecordAt(std::string_view t, std::size_t at) {
  std::size_t end = at + 1;
  while (end < t.size() && t[end] != '\r' && t[end] != '\n') ++end;
  return t.substr(at, end - at);
}

// Fields of a record: n digits at `at`; "short" or "digit" on failure.
const char* Field(std::string_view r, std::size_t at, std::size_t n, uint64_t& v) {
  if (at + n > r.size()) return "the record is cut short.";
  v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (Digit(r[i]) < 0) return "a digit that is not hexadecimal.";
    v = v * 16 + static_cast<uint64_t>(Digit(r[i]));
  }
  return nullptr;
}

// Whole pairs from `at`, at most count; false on a bad digit.
bool Pairs(std::string_view r, std::size_t at, uint64_t count, uint64_t address, Expect& e, const char*& why) {
  for (uint64_t i = 0; i < count && at + 2 * i + 2 <= r.size(); ++i) {
    uint64_t v = 0;
    if ((why = Field(r, at + 2 * i, 2, v))) return false;
    e.bytes.push_back({address + i, static_cast<uint8_t>(v)});
    ++e.dataBytes;
  }
  return true;
}

void ReadIntel(std::string_view t, Expect& e) {
  uint64_t segment = 0, upper = 0;
  for (std::size_t at = t.find(':'); at != std::string_view::npos; at = t.find(':', at + 1)) {
    const std::string_view r = RecordAt(t, at);
    uint64_t count = 0, address = 0, type = 0, value = 0;
    const char* why = Field(r, 1, 2, count);
    if (!why) why = Field(r, 3, 4, address);
    if (!why) why = Field(r, 7, 2, type);
    if (!why && r[7] == '0' && (r[8] == '2' || r[8] == '4')) why = Field(r, 9, 4, value);
    if (!why && r[7] == '0' && r[8] == '0') Pairs(r, 9, count, address + upper * 65536 + segment * 16, e, why);
    if (why) {
      e.failure = why;
      e.failLine = LineOf(t, at);
      return;
    }
    if (r[7] == '0' && r[8] == '1') return;
    if (r[7] == '0' && r[8] == '2') segment = value;
    if (r[7] == '0' && r[8] == '4') upper = value;
    at += r.size() - 1;
  }
}

void ReadMotorola(std::string_view t, Expect& e) {
  for (std::size_t at = t.find_first_of("Ss"); at != std::string_view::npos; at = t.find_first_of("Ss", at + 1)) {
    const std::string_view r = RecordAt(t, at);
    at += r.size() - 1;
    const char type = r.size() > 1 ? r[1] : 0;
    if (type == '7' || type == '8' || type == '9') return;
    if (type < '1' || type > '3') continue;
    const std::size_t digits = type == '1' ? 4 : type == '2' ? 6 : 8;
    const uint64_t overhead = type == '1' ? 3 : type == '2' ? 4 : 5;
    uint64_t count = 0, address = 0;
    const char* why = Field(r, 2, 2, count);
    if (!why) why = Field(r, 4, digits, address);
    if (!why && count > overhead) Pairs(r, 4 + digits, count - overhead, address, e, why);
    if (why) {
      e.failure = why;
      e.failLine = LineOf(t, at - r.size() + 1);
      return;
    }
  }
}

void ReadAscii(std::string_view t, Expect& e) {
  std::size_t at = t.find_first_of(std::string_view("\x01\x12", 2));
  if (at == std::string_view::npos) {
    e.noStartMark = true;
    return;
  }
  uint64_t address = 0;
  int high = -1;
  for (++at; at < t.size(); ++at) {
    const char c = t[at];
    if (c == 0x03 || c == 0x14) return;
    if (c == '$') {
      if (++at >= t.size()) return;
      const char kind = t[at];
      if (kind != 'A' && kind != 'S') continue;
      const uint64_t line = LineOf(t, at);
      uint64_t value = 0;
      int digits = 0;
      for (int k = 0; k < 4; ++k) {
        if (++at >= t.size()) return;
        const char f = t[at];
        if (f == ',') break;
        if (kind == 'S') continue;
        if (f == ' ' || f == '\t' || f == '\r' || f == '\n') break;
        if (Digit(f) < 0) {
          e.failure = "a digit that is not hexadecimal.";
          e.failLine = line;
          return;
        }
        value = value * 16 + static_cast<uint64_t>(Digit(f));
        ++digits;
      }
      if (kind == 'A' && digits == 0) {
        e.failure = "an address field without digits.";
        e.failLine = line;
        return;
      }
      if (kind == 'A') address = value;
      continue;
    }
    if (Digit(c) < 0) continue;
    if (high < 0) {
      high = Digit(c);
      continue;
    }
    e.bytes.push_back({address++, static_cast<uint8_t>(high * 16 + Digit(c))});
    ++e.dataBytes;
    high = -1;
  }
}

// The oracle's own formatting, so that a wrong address format in the loader
// shows as a difference.
std::string ExpectedAddress(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(v));
  return text;
}

struct Rig {
  Rig() : link(state), commands(link), transfers(commands), services(commands, ops), progress(state) {
    ops.BufferSizeKB = kBufferBytes / 1024;
    ops.BufferSizeBytes = kBufferBytes;
    ops.AllocatePcBuffer();
  }
  LinkState state;
  OpsState ops;
  ProgrammerLink link;
  Commands commands;
  BufferTransfers transfers;
  BufferServices services;
  Progress progress;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingMessages messages;
  messages.Clear();
  platform::ScopedMessages scope(messages);
  static Rig* rig = new Rig;
  static BufferFileLoader* loader =
      new BufferFileLoader(rig->ops, rig->commands, rig->transfers, rig->services, rig->progress);

  const std::string path = Folder() + "/buffer file.dat";
  WriteFile(path, data, size);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  const Params p = kParams[hash % std::size(kParams)];
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (uint32_t format : {kFormatBinary, kFormatIntelHex, kFormatMotorola, kFormatAsciiSpace}) {
    messages.Clear();
    std::vector<uint8_t>& buffer = rig->ops.PcBuffer;
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    const int result =
        loader->LoadFileToBuffer(path, format, static_cast<uint32_t>(p.fileStart), static_cast<uint32_t>(p.fileEnd),
                                 static_cast<uint32_t>(p.bufferStart), kFill00);

    Expect e;
    if (format == kFormatBinary) {
      for (std::size_t i = 0; i < size; ++i) e.bytes.push_back({i, data[i]});
      e.dataBytes = size;
    } else if (format == kFormatIntelHex) {
      ReadIntel(text, e);
    } else if (format == kFormatMotorola) {
      ReadMotorola(text, e);
    } else {
      ReadAscii(text, e);
    }
    std::vector<uint8_t> image(kBufferBytes, 0x00);
    uint64_t inRange = 0, stored = 0;
    bool beyond = false;
    for (const auto& [a, b] : e.bytes) {
      if (a < p.fileStart || a > p.fileEnd) continue;
      ++inRange;
      const uint64_t dest = p.bufferStart + (a - p.fileStart);
      if (dest >= kBufferBytes) {
        beyond = true;
        // A binary load stops at the first byte that does not fit.
        if (format == kFormatBinary) break;
        continue;
      }
      image[dest] = b;
      ++stored;
    }
    std::vector<std::string> expected;
    int expectedResult = 0;
    if (size == 0) {
      expected = {path + " open error"};
    } else if (!e.failure.empty()) {
      expected = {path + " format error!\nLine " + std::to_string(e.failLine) + ": " + e.failure};
    } else if (e.noStartMark) {
      expected = {path + " has no ASCII-Hex start mark!"};
    } else if (e.dataBytes == 0) {
      expected = {path + " holds no " + FileFormatName(format) + " data!"};
    } else if (inRange == 0) {
      expected = {path + " has no data at file addresses " + ExpectedAddress(p.fileStart) + " to " + ExpectedAddress(p.fileEnd) + "!"};
    } else if (stored == 0) {
      expected = {"Some BIN code out of range !"};
    } else {
      expectedResult = 1;
      if (beyond) expected = {"Some BIN code out of range !"};
    }
    Check(result == expectedResult, "the result differs");
    Check(messages.Texts() == expected, "the messages differ");
    if (expectedResult == 1)
      Check(buffer == image, "the buffer differs from the data");
    else
      Check(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }),
            "a refused load changed the buffer");
  }
  return 0;
}
