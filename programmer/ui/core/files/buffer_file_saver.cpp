/*
 * Implements the raw save of a buffer range. SaveBufferToFile checks the range against Limit and
 * opens the file through the injected opener. It then walks the range in blocks of up to
 * kSaveBlock bytes: each block comes straight from PcBuffer, or from TransferWindow after a block
 * download from the programmer. Each block goes out through OutputFile. PosixOutputFile is the
 * default file: it retries interrupted writes, keeps the errno for Error, and on Discard unlinks
 * the path only when fstat found a regular file. SplitPath and ResolveInFolder serve the save
 * dialog's handling of names.
 */
#include "programmer/ui/core/files/buffer_file_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/messages.h"
#include "programmer/ops/buffer_services.h"

namespace zolvek {

namespace {

void Stop(const std::string& text, const std::string& caption = {}) {
  platform::Messages().Show({text, caption, platform::Buttons::Ok, platform::Icon::Error});
}

class PosixOutputFile final : public OutputFile {
public:
  PosixOutputFile(int fd, std::string path, bool plain) : fd_(fd), path_(std::move(path)), plain_(plain) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Write(const uint8_t* data, std::size_t n) override {
    while (n > 0) {
      const ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      // A write that returns 0 sets no errno, so ENOSPC is recorded instead and Error still gives
      // a reason.
      if (w <= 0) {
        error_ = w < 0 ? errno : ENOSPC;
        return false;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool Close() override {
    // fd_ is cleared before close so that the destructor never closes the descriptor a second
    // time, even when close fails; EINTR counts as closed.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      error_ = errno;
      return false;
    }
    return true;
  }
  void Discard() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    // Only a regular file is unlinked, so a save aimed at a device or pipe never removes that
    // node.
    if (plain_) ::unlink(path_.c_str());
  }
  std::string Error() const override { return std::strerror(error_); }

private:
  int fd_;
  std::string path_;
  bool plain_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return std::make_unique<PosixOutputFile>(fd, path, plain);
}

void SplitPath(std::string& directory, std::string& name, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory.clear();
    name = path;
    return;
  }
  directory = path.substr(0, slash + 1);
  name = path.substr(slash + 1);
}

std::string ResolveInFolder(const std::string& folder, const std::string& typed) {
  // Example: folder "/home/d" with typed "a/x.bin" gives "/home/d/a/x.bin"; an absolute name, an
  // empty name or an empty folder returns typed unchanged.
  if (typed.empty() || typed.front() == '/' || folder.empty()) return typed;
  return folder.back() == '/' ? folder + typed : folder + "/" + typed;
}

uint64_t BufferFileSaver::Limit() const {
  // The smaller of the device's buffer size and what actually backs it. For example,
  // BufferSizeBytes 0x40000 with a PcBuffer of 0x20000 bytes gives 0x20000, so an end of 0x2FFFF
  // is refused.
  uint64_t limit = ops_.BufferSizeBytes;
  if (ops_.BufferKind.IsPcMemory()) return std::min<uint64_t>(limit, ops_.PcBuffer.size());
  return std::min(limit, ops_.HeldBufferBytes());
}

int BufferFileSaver::SaveBufferToFile(const std::string& path, uint32_t start, uint32_t end) {
  if (start > end || end >= Limit()) {
    Stop("END ADDRESS ERROR", "SAVE");
    return 0;
  }
  std::unique_ptr<OutputFile> file = opener_(path);
  if (!file) {
    Stop("Error filename specified.");
    return 0;
  }
  BusyCursor busy(cursor_);
  LinkState& st = commands_.State();
  progress_.SetStatusText("Saving buffer to file now!");
  st.ProgressCount = 0;
  st.ProgressTotal = static_cast<int32_t>(end - start + 1);
  progress_.ShowProgress(nullptr);
  const bool held = !ops_.BufferKind.IsPcMemory();
  const auto& window = transfers_.TransferWindow();
  auto fail = [&](bool writeError) {
    if (writeError) Stop(path + " write error!\n" + file->Error());
    file->Discard();
    progress_.ResetProgress();
    return 0;
  };
  // address is 64-bit so that end + 1 after the last block cannot wrap to 0 and restart the loop.
  for (uint64_t address = start; address <= end;) {
    // Example: the range 0x000 to 0x4FF is 1280 bytes, so the blocks are 512, 512 and 256 bytes.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(kSaveBlock, end - address + 1));
    const uint8_t* bytes = nullptr;
    if (held) {
      if (transfers_.DownloadBlock(TransferContextOf(ops_), static_cast<uint32_t>(address), n) != 0) return fail(false);
      bytes = window.data();
    } else {
      bytes = ops_.PcBuffer.data() + address;
    }
    if (!file->Write(bytes, n)) return fail(true);
    address += n;
    // Progress is drawn only after a full block; the short last block is covered by the final draw
    // after Close.
    if (n == kSaveBlock) {
      st.ProgressCount = static_cast<int32_t>(address - start);
      progress_.ShowProgress(nullptr);
    }
  }
  // Close is checked as well, because a delayed write error may only show up there.
  if (!file->Close()) return fail(true);
  st.ProgressCount = st.ProgressTotal;
  progress_.ShowProgress(nullptr);
  progress_.ResetProgress();
  return 1;
}

}  // namespace zolvek
