// A simulator's log file as a failed real-time test prints it: whole when it
// is short, else its first and last lines (where a run starts and where it
// went wrong), so that a download of a thousand frames does not bury them.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace vx930::testing {

inline std::string LogExcerpt(const std::string& path, std::size_t head = 60, std::size_t tail = 60) {
  std::ifstream in(path);
  if (!in) return "  (no log at " + path + ")\n";
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  auto add = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out += "  " + lines[i] + "\n";
  };
  if (lines.size() <= head + tail) {
    add(0, lines.size());
  } else {
    add(0, head);
    out += "  ... " + std::to_string(lines.size() - head - tail) + " lines ...\n";
    add(lines.size() - tail, lines.size());
  }
  if (lines.empty()) out = "  (empty)\n";
  return out;
}

}  // namespace vx930::testing
