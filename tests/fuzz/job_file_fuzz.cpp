// Feeds arbitrary bytes to the job file reader as a file's text and checks
// what it makes of them:
//  - a refusal names a line of the 28 (1-based);
//  - a job that reads writes back as text that reads as the same job, line
//    for line, so whatever a load takes a save keeps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "programmer/ui/core/auto/job_file.h"

namespace {

using namespace zolvek;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "job file: %s\n", what);
  std::abort();
}

bool Same(const JobValues& a, const JobValues& b) { return FormatJobText(a) == FormatJobText(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const JobParse parse = ParseJobText(text);
  if (!parse.values) {
    Check(parse.badLine >= 1 && parse.badLine <= kJobFileLines, "a refusal names a line of the file");
    return 0;
  }
  const std::string written = FormatJobText(*parse.values);
  const JobParse again = ParseJobText(written);
  Check(again.values.has_value(), "a job read back after writing");
  Check(Same(*parse.values, *again.values), "the same job after writing and reading");
  return 0;
}
