/*
 * Finds the addresses in a range of the programmer buffer where a byte pattern occurs. Ok checks
 * the fields and builds the pattern, then Search picks one of two paths. For PC memory it scans
 * the vector directly with FindInMemory. For a held buffer, SearchHeld downloads the range block
 * by block into the transfer window and passes each block to BlockMatcher, which keeps the
 * undecided tail bytes for the next block. Only held-buffer hits are stored in the editor's
 * SearchState, at most kRememberedHits of them.
 */
#include "programmer/ui/core/editor/buffer_search.h"

#include <algorithm>
#include <cctype>

#include "platform/messages.h"
#include "programmer/ops/hex_text.h"

namespace zolvek {

namespace {

constexpr uint32_t kBlock = TransferWindowSize;

// Returns false so a caller can end with `return Refuse(...)` and leave the dialog open after the
// box.
bool Refuse(const char* text) {
  platform::Messages().Show({text, kSearchCaption, platform::Buttons::Ok, platform::Icon::Error});
  return false;
}

}  // namespace

std::vector<uint8_t> AsciiPattern(std::string_view text) {
  text = text.substr(0, kSearchDataLength);
  return {text.begin(), text.end()};
}

std::vector<uint8_t> BinaryPattern(std::string_view text) {
  text = text.substr(0, kSearchDataLength);
  std::vector<uint8_t> pattern;
  // Reads whole digit pairs only, so "A1B" gives one byte, from "A1"; each byte keeps the low 8
  // bits of HexToWord's value.
  for (std::size_t k = 0; k + 1 < text.size(); k += 2)
    pattern.push_back(static_cast<uint8_t>(HexToWord(text.substr(k, 2))));
  return pattern;
}

std::vector<uint32_t> FindInMemory(std::span<const uint8_t> bytes, uint32_t start, uint32_t end,
                                   std::span<const uint8_t> pattern) {
  std::vector<uint32_t> hits;
  const std::size_t n = pattern.size();
  // An empty pattern or a reversed range yields no hits.
  if (n == 0 || start > end) return hits;
  // Uses a 64-bit counter so that a + n cannot wrap and a <= end still ends when end is the top
  // 32-bit value. With 10 bytes and a 3-byte pattern, a stops at 7 even when end is 9.
  for (uint64_t a = start; a <= end && a + n <= bytes.size(); ++a) {
    if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(a)))
      hits.push_back(static_cast<uint32_t>(a));
  }
  return hits;
}

BlockMatcher::BlockMatcher(std::span<const uint8_t> pattern, uint32_t start)
    : pattern_(pattern.begin(), pattern.end()), openAddress_(start) {}

// After a hit the scan skips the whole pattern, so hits never overlap. Bytes that are too few to
// hold a whole pattern stay in open_. Example: n = 3 and 5 open bytes with no hit: p = 0, 1 and 2
// are tested, 3 bytes are dropped, 2 are kept, and openAddress_ grows by 3.
void BlockMatcher::Feed(std::span<const uint8_t> block, std::vector<uint32_t>& hits) {
  open_.insert(open_.end(), block.begin(), block.end());
  const std::size_t n = pattern_.size();
  std::size_t p = 0;
  if (n != 0) {
    while (p + n <= open_.size()) {
      if (std::equal(pattern_.begin(), pattern_.end(), open_.begin() + static_cast<std::ptrdiff_t>(p))) {
        hits.push_back(openAddress_ + static_cast<uint32_t>(p));
        p += n;
      } else {
        ++p;
      }
    }
  } else {
    // An empty pattern matches nothing, so every fed byte is discarded.
    p = open_.size();
  }
  open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(p));
  openAddress_ += static_cast<uint32_t>(p);
}

SearchDialog::SearchDialog(const EditorParts& parts, SearchKind kind)
    : parts_(parts), state_(parts.editor.Search), kind_(kind) {}

const char* SearchDialog::Template() const { return kind_ == SearchKind::Ascii ? kAsciiTemplate : kBinaryTemplate; }

const char* SearchDialog::Title() const {
  return kind_ == SearchKind::Ascii ? "Search ASCII Data" : "Search Binary Data";
}

const char* SearchDialog::Label() const { return kind_ == SearchKind::Ascii ? "ASCII Data:" : "BIN Data:"; }

SearchDialog::Fields SearchDialog::Opening() const {
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  return {Hex8(r.SearchStart), Hex8(r.SearchEnd), state_.SearchText.substr(0, kSearchDataLength)};
}

void SearchDialog::Select(std::string_view line) {
  // The hit list's line is the "%08lX" address text, read back as hexadecimal.
  parts_.editor.EditorJumpPending = true;
  parts_.editor.EditorJumpAddress = HexToDword(line);
}

// Start, then end, each remembered for both searches as it passes.
bool SearchDialog::Range(const Fields& typed) {
  EditorRangeDefaults& r = parts_.ops.EditorRanges;
  const uint32_t size = parts_.ops.BufferSizeBytes;
  const uint32_t start = FieldValue(typed.start, r.SearchStart);
  if (start >= size) return Refuse(kStartInputError);
  r.SearchStart = start;
  const uint32_t end = FieldValue(typed.end, r.SearchEnd);
  if (end >= size || end < start) return Refuse(kEndInputError);
  r.SearchEnd = end;
  return true;
}

// Clears the list before checking anything, so a refused OK leaves it empty. A pending jump means
// a hit was selected, so the dialog closes without searching. ASCII checks the range before the
// text. Binary stores the text and checks the pattern first.
bool SearchDialog::Ok(const Fields& typed, SearchView& view) {
  parts_.progress.ResetProgress();
  state_.SearchHits.clear();
  if (parts_.editor.EditorJumpPending) return true;

  const std::string data = typed.data.substr(0, kSearchDataLength);
  std::vector<uint8_t> pattern;
  if (kind_ == SearchKind::Ascii) {
    view.ShowHits({});
    if (!Range(typed)) return false;
    state_.SearchText = data;
    if (data.empty()) return Refuse(kSearchDataError);
    pattern = AsciiPattern(data);
  } else {
    state_.SearchText = data;
    view.ShowHits({});
    pattern = BinaryPattern(data);
    if (pattern.empty()) return Refuse(kNoSearchData);
    if (!Range(typed)) return false;
  }
  const EditorRangeDefaults& r = parts_.ops.EditorRanges;
  Search(r.SearchStart, r.SearchEnd, pattern, view);
  return false;
}

void SearchDialog::Search(uint32_t start, uint32_t end, const std::vector<uint8_t>& pattern, SearchView& view) {
  std::vector<uint32_t> hits;
  {
    // The hourglass ends with this scope, before the list is filled.
    BusyCursor busy(&view);
    if (parts_.ops.BufferKind.IsPcMemory()) {
      const std::vector<uint8_t>& pc = parts_.ops.PcBuffer;
      // Caps the span at the vector's length, so it is never read past its end.
      const std::size_t size = std::min<std::size_t>(pc.size(), parts_.ops.BufferSizeBytes);
      hits = FindInMemory(std::span<const uint8_t>(pc.data(), size), start, end, pattern);
    } else {
      SearchHeld(start, end, pattern, view, hits);
      const std::size_t kept = std::min(hits.size(), kRememberedHits);
      state_.SearchHits.assign(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(kept));
    }
  }
  view.ShowHits(hits);
}

void SearchDialog::SearchHeld(uint32_t start, uint32_t end, const std::vector<uint8_t>& pattern, SearchView& view,
                              std::vector<uint32_t>& hits) {
  // Range guarantees start <= end < size, so count cannot wrap. Example: count = 2*kBlock + 5
  // gives blocks 2 and rest 5: two full reads, then one of 5 bytes. With rest 0, the last pass
  // stops at n == 0.
  const uint32_t count = end - start + 1;
  const uint32_t blocks = count / kBlock;
  const uint32_t rest = count % kBlock;
  LinkState& link = parts_.link;
  parts_.progress.SetStatusText(kind_ == SearchKind::Ascii ? kSearchAsciiActivity : kSearchBinaryActivity);
  link.ProgressTotal = static_cast<int32_t>(count);
  link.ProgressCount = 0;
  parts_.progress.ShowProgress(&view);

  const TransferContext ctx = TransferContextOf(parts_.ops);
  const TransferWindowBytes& window = parts_.transfers.TransferWindow();
  BlockMatcher matcher(pattern, start);
  for (uint32_t i = 0; i <= blocks; ++i) {
    const uint32_t n = i < blocks ? kBlock : rest;
    if (n == 0) break;
    // A failed read returns at once, skipping the final progress update; the hits fed so far are
    // still listed by Search.
    if (parts_.transfers.DownloadBlock(ctx, start + kBlock * i, n) != 0) return;
    matcher.Feed(std::span<const uint8_t>(window.data(), n), hits);
    if (i < blocks) {
      link.ProgressCount = static_cast<int32_t>((i + 1) * kBlock);
      parts_.progress.ShowProgress(&view);
    }
  }
  link.ProgressCount = static_cast<int32_t>(count);
  parts_.progress.ShowProgress(&view);
}

}  // namespace zolvek
