// Writes the programmer's sample buffer files from an Intel HEX program: the
// same bytes as Intel HEX, S-records, the five ASCII-Hex forms and raw bytes.
//   zolvek-make-buffer-files PROGRAM.HEX FOLDER NAME
// writes FOLDER/NAME.hex, NAME.s19, NAME_space.asc, NAME_percent.asc,
// NAME_apostrophe.asc, NAME_sms.asc, NAME_comma.asc and NAME.bin.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "programmer/ui/core/files/data_file_settings.h"
#include "tests/programmer/ui/core/files/buffer_file_writers.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zolvek;
  using namespace zolvek::testing;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PROGRAM.HEX FOLDER NAME\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const BufferImage image = ReadBufferImage(kFormatIntelHex, text);
  if (image.empty()) {
    std::fprintf(stderr, "%s holds no data\n", argv[1]);
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + argv[3];
  const std::vector<uint8_t> bin = WriteBinary(image);
  bool ok = Write(base + ".hex", WriteIntelHex(image));
  ok &= Write(base + ".s19", WriteSRecords(image, argv[3]));
  const char* forms[] = {"space", "percent", "apostrophe", "sms", "comma"};
  for (uint32_t f = kFormatAsciiSpace; f <= kFormatAsciiComma; ++f)
    ok &= Write(base + "_" + forms[f - kFormatAsciiSpace] + ".asc", WriteAsciiHex(image, f));
  ok &= Write(base + ".bin", std::string(bin.begin(), bin.end()));
  return ok ? 0 : 1;
}
