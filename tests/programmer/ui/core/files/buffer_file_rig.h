// The buffer file loader and saver on the simulated programmer in the
// process (tests/programmer/ops/sim_rig.h), with a scratch folder for the
// files, a recording status bar and a counting cursor.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ui/core/files/buffer_file_loader.h"
#include "programmer/ui/core/files/buffer_file_saver.h"
#include "programmer/ui/core/files/data_file_settings.h"
#include "tests/programmer/ops/sim_rig.h"

namespace zolvek::testing {

// A folder of its own under the system's temporary folder, with a blank and a
// dot in its name (paths with blanks must work; extensions come from names
// only); removed with the object.
class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvek files.d-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no scratch folder";
    path_ = pattern + "/";
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = path_ + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

private:
  std::string path_;
};

class RecordingStatus final : public StatusSink {
public:
  void SetStatusText(int part, const std::string& text) override {
    if (part == 0 && !text.empty()) texts.push_back(text);
  }
  void SetMainProgress(int percent) override { percents.push_back(percent); }
  std::vector<std::string> texts;
  std::vector<int> percents;
};

class CountingCursor final : public BusyCursorSink {
public:
  void SetBusyCursor(bool busy) override {
    depth += busy ? 1 : -1;
    ++calls;
  }
  int depth = 0, calls = 0;
};

// A SimRig with the buffer services, the loader and the saver on it.
class FileRig : public SimRig {
public:
  explicit FileRig(int32_t kind, const sim::programmer::EngineConfig& config = {}) : SimRig(kind, config) {
    progress_.SetSinks(&status_, nullptr);
    services_ = std::make_unique<BufferServices>(*commands_, ops_);
    loader_ = std::make_unique<BufferFileLoader>(ops_, *commands_, transfers_, *services_, progress_, &cursor_);
    saver_ = std::make_unique<BufferFileSaver>(ops_, *commands_, transfers_, progress_, &cursor_);
  }
  // A device of the catalogue by its size.
  void SelectDeviceOfSize(uint32_t size) {
    for (uint32_t m = 0; m < ManufacturerCount; ++m)
      for (uint32_t t = 0; t < TypeCount(m); ++t)
        if (FindDeviceType(m, t)->size == size) {
          ops_.SelectedMfr = m;
          ops_.SelectedType[m] = t;
          ops_.CurDriverId = FindDeviceType(m, t)->driverId;
          return;
        }
    ADD_FAILURE() << "no device of size " << size;
  }
  // The programmer's internal buffer in use, as the device selection leaves it.
  void UseInternalBuffer() {
    ops_.BufferKind = {1, 1};
    ops_.BufferSizeKB = kInternalBufferSizeKB;
    ops_.BufferSizeBytes = kInternalBufferSizeKB * 1024;
  }
  void UseSramCard(uint32_t kb) {
    ops_.BufferKind = {1, 0};
    ops_.BufferSizeKB = kb;
    ops_.BufferSizeBytes = kb * 1024;
  }
  std::vector<uint8_t>& SramCard() {
    std::vector<uint8_t>* m = nullptr;
    Engine([&](sim::programmer::Engine& e) { m = &e.SramCard(); });
    return *m;
  }
  int Load(const std::string& path, uint32_t format, uint32_t fileStart, uint32_t fileEnd, uint32_t bufferStart,
           uint32_t fill = kFillDontCare) {
    return loader_->LoadFileToBuffer(path, format, fileStart, fileEnd, bufferStart, fill);
  }

  BufferTransfers transfers_{*commands_};
  RecordingStatus status_;
  CountingCursor cursor_;
  std::unique_ptr<BufferServices> services_;
  std::unique_ptr<BufferFileLoader> loader_;
  std::unique_ptr<BufferFileSaver> saver_;
  ScratchFolder folder_;
};

inline std::string LinkName(const ::testing::TestParamInfo<int32_t>& info) { return SimLinkName(info); }

}  // namespace zolvek::testing
