// The buffer editor's ASCII search ("ASEARCH_BOX") and hexadecimal search
// ("SEARCH_BOX"): the addresses in a range of the programmer buffer where a
// pattern of 1 to 16 bytes occurs, listed in the dialog; choosing one and
// pressing OK (or a double click) asks the editor to show it.
//
// PC memory is searched at every address of the range, hits may overlap, and
// the bytes compared may run past the range's end up to the buffer's last
// byte; its hits are listed only. A programmer-held buffer is read in blocks
// of TransferWindowSize, once each; a hit there must lie wholly inside the
// range, the scan goes on after a hit (hits do not overlap), and the first
// kRememberedHits are remembered for the next opening.
//
// Choices where the program's own rules are silent or unsafe:
// - A held buffer's pattern that spans two blocks is matched across them
//   for every candidate address, so no hit near a block's end is lost.
// - A failed block read (its box says so) ends the search: the hits found up
//   to there are listed, and nothing is matched against a stale window.
// - The field texts are read as far as the field takes them (8 address
//   characters, 16 data characters).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/ui/core/editor/editor_parts.h"
#include "programmer/ui/core/editor/editor_range_dialogs.h"

namespace zolvek {

inline constexpr int kSearchDataLength = 16;
inline constexpr const char* kSearchCaption = "SEARCH";
inline constexpr const char* kSearchDataError = "Search data input error!";
inline constexpr const char* kNoSearchData = "No Search Data";
inline constexpr const char* kSearchAsciiActivity = "Search ASCII data proceeding";
inline constexpr const char* kSearchBinaryActivity = "Search Binary data proceeding";

enum class SearchKind { Ascii, Binary };

// The pattern of a DATA text: its character codes (at most 16), or its
// pairs of hexadecimal digits (a last, unpaired digit is ignored).
std::vector<uint8_t> AsciiPattern(std::string_view text);
std::vector<uint8_t> BinaryPattern(std::string_view text);

// Every address a from start to end at which the pattern's bytes from a on
// equal it, comparing no byte past the span's end.
std::vector<uint32_t> FindInMemory(std::span<const uint8_t> bytes, uint32_t start, uint32_t end,
                                   std::span<const uint8_t> pattern);

// The held buffer's scan over consecutive blocks of a range: hits wholly
// inside what was fed, not overlapping, each block's bytes seen once. The
// bytes of candidates still open at a block's end are kept for the next.
class BlockMatcher {
public:
  BlockMatcher(std::span<const uint8_t> pattern, uint32_t start);
  // The next block of the range; its hits are appended.
  void Feed(std::span<const uint8_t> block, std::vector<uint32_t>& hits);

private:
  std::vector<uint8_t> pattern_;
  std::vector<uint8_t> open_;  // from the first candidate not yet decided
  uint32_t openAddress_;  // the buffer address of open_[0]
};

// The dialog's window: the progress and the hourglass of RangeDialogView,
// and the hit list.
class SearchView : public RangeDialogView {
public:
  // The list shows these hits ("%08lX" each), in order, and nothing else.
  virtual void ShowHits(const std::vector<uint32_t>& hits) = 0;
};

class SearchDialog {
public:
  // The search state is the editor's (parts.editor.Search).
  SearchDialog(const EditorParts& parts, SearchKind kind);

  static constexpr const char* kAsciiTemplate = "ASEARCH_BOX";
  static constexpr const char* kBinaryTemplate = "SEARCH_BOX";
  SearchKind Kind() const { return kind_; }
  const char* Template() const;
  // "Search ASCII Data" / "Search Binary Data".
  const char* Title() const;
  // Label 1148: "ASCII Data:" / "BIN Data:".
  const char* Label() const;

  struct Fields {
    std::string start, end, data;
  };
  Fields Opening() const;
  // The remembered hits the list shows as the dialog opens.
  std::vector<uint32_t> OpeningHits() const { return state_.SearchHits; }

  // A line of the hit list was selected: the editor is to show it.
  void Select(std::string_view line);
  // OK: true when the dialog closes (a hit was chosen); false when it stays
  // open, after a message or showing the hits of the search it ran.
  bool Ok(const Fields& typed, SearchView& view);

private:
  bool Range(const Fields& typed);
  void Search(uint32_t start, uint32_t end, const std::vector<uint8_t>& pattern, SearchView& view);
  void SearchHeld(uint32_t start, uint32_t end, const std::vector<uint8_t>& pattern, SearchView& view,
                  std::vector<uint32_t>& hits);

  EditorParts parts_;
  SearchState& state_;
  SearchKind kind_;
};

}  // namespace zolvek
