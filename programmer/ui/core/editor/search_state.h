// What the buffer editor's two searches share for the life of the program:
// the text last entered and the hits a search of a programmer-held buffer
// remembers, shown again when either search opens. Their range lives with
// the other editor ranges (OpsState::EditorRanges), which the device
// selection resets. The editor's state (EditorState::Search) holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvek {

// SearchHits keeps at most this many (SearchHitCount is its size).
inline constexpr std::size_t kRememberedHits = 100;

struct SearchState {
  std::string SearchText = "000000";
  std::vector<uint32_t> SearchHits;
};

}  // namespace zolvek
