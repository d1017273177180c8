// Feeds arbitrary bytes to the programmer's buffer file loader as a file
// (with a blank in its name) in each of the four readers' formats, into a
// 64 KB buffer in PC memory, and compares every load with a plain second
// reading of the bytes (tests/fuzz/plain_buffer_file.h):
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
#include "tests/fuzz/plain_buffer_file.h"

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

    const fuzz::buffer::Reading e = fuzz::buffer::Read(format, text);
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
