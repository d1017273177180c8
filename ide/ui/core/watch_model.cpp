/*
 * Works out which target bytes the watched variables occupy, reads them from the emulator in
 * lists, and turns each variable into a row of name, address and value text. Refresh clears three
 * caches keyed by address. Collect then enters every byte of both symbol lists, and ReadCache
 * fills the 1 KB, 64 KB and internal lists in that order, with up to kListChunk addresses per
 * request. Rows and ValueText afterwards only look bytes up through ByteAt, which sends SFR
 * addresses to the target's SFR copy and picks the external cache by the 1K/64K setting. The
 * symbol lists must stay alive until Detach drops them.
 */
#include "ide/ui/core/watch_model.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "ide/image/code_image.h"
#include "ide/image/ide_message.h"
#include "ide/ui/core/debugger.h"

namespace vx930 {

namespace {

// Most addresses one list request carries; a cache of 20 bytes goes out as one request of 16 and
// one of 4.
constexpr std::size_t kListChunk = 16;

// snprintf into 64 bytes cuts longer text to 63 characters, which none of the formats used here
// reach.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// NaN and the infinities get fixed names instead of the C library's spelling. Other values are
// widened to double and printed with 15 significant digits, so 0.1f shows as 0.100000001490116.
std::string FloatText(uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  if (std::isnan(f)) return "NAN";
  if (std::isinf(f)) return f < 0 ? "-INF" : "INF";
  return Format("%.15g", static_cast<double>(f));
}

// The types whose bytes ValueText reads and formats; a variable of any other type shows its
// address instead.
bool IsNumeric(OmfTypeIndex type) {
  switch (type) {
    case OmfTypeIndex::tiChar:
    case OmfTypeIndex::tiUChar:
    case OmfTypeIndex::tiInt:
    case OmfTypeIndex::tiUInt:
    case OmfTypeIndex::tiLong:
    case OmfTypeIndex::tiULong:
    case OmfTypeIndex::tiFlatLitEdn:
    case OmfTypeIndex::tiDouble:
    case OmfTypeIndex::tiFloatBigEdn: return true;
    default: return false;
  }
}

// Internal RAM is 256 bytes; a variable running past its end wraps like the
// one-byte addresses of the list read do.
uint16_t InternalAddress(uint32_t a) { return static_cast<uint16_t>(a & 0xFF); }
// The 16-bit wrap sends the byte after 0xFFFF to 0x0000.
uint16_t ExternalAddress(uint32_t a) { return static_cast<uint16_t>(a & 0xFFFF); }

// The 1 KB RAM answers for XDATA addresses below its size only: a board
// refuses a list holding another address, or reads its 1 KB RAM there.
bool In1kRAM(uint16_t x) { return x < kIn1kRAMSize; }

// Direct addresses from 0x80 on are the special function registers; the
// host keeps their copy from the last halt. Indirect RAM there is other memory.
bool IsSfrAddress(MemorySpace space, uint32_t a) { return space == MemorySpace::DATA && InternalAddress(a) >= 0x80; }

// True when a sorts after b with ASCII case ignored. ("beta", "Alpha") is true, while ("abc",
// "ABC") is false both ways, so names differing only in case count as equal.
bool NameGreater(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

int WatchValueSize(OmfTypeIndex type) {
  switch (type) {
    case OmfTypeIndex::tiInt:
    case OmfTypeIndex::tiUInt: return 2;
    case OmfTypeIndex::tiLong:
    case OmfTypeIndex::tiULong:
    case OmfTypeIndex::tiFlatLitEdn:
    case OmfTypeIndex::tiDouble:
    case OmfTypeIndex::tiFloatBigEdn: return 4;
    default: return 1;
  }
}

// An unknown space gets "N:". The width is only a minimum, so 0x5 gives "D:05H" and 0x1234 gives
// "X:1234H".
std::string WatchAddressText(MemorySpace space, uint16_t address) {
  const char* prefix = "N:";
  switch (space) {
    case MemorySpace::CODE: prefix = "C:"; break;
    case MemorySpace::XDATA: prefix = "X:"; break;
    case MemorySpace::DATA: prefix = "D:"; break;
    case MemorySpace::IDATA: prefix = "I:"; break;
    case MemorySpace::BIT: prefix = "B:"; break;
    default: break;
  }
  return Format("%s%02XH", prefix, static_cast<unsigned>(address));
}

// Ints and longs are stored high byte first, tiFlatLitEdn and tiDouble floats low byte first,
// tiFloatBigEdn high byte first. Example: tiInt bytes FF FE make 0xFFFE, shown as -2 in decimal
// and 0xFFFE in hex.
std::string FormatWatchNumber(OmfTypeIndex type, const uint8_t* b, bool decimal) {
  auto word16 = [b] { return static_cast<uint32_t>(b[0]) << 8 | b[1]; };
  auto big32 = [b] {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           b[3];
  };
  auto little32 = [b] {
    return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 |
           b[0];
  };
  switch (type) {
    case OmfTypeIndex::tiChar: {
      std::string text = decimal ? Format("%d", static_cast<int>(static_cast<int8_t>(b[0])))
                                 : Format("0x%02X", static_cast<unsigned>(b[0]));
      // Printable ASCII other than space gets the character appended: byte 0x41 gives "0x41 'A'"
      // in hex or "65 'A'" in decimal.
      if (b[0] >= 33 && b[0] <= 126) text += std::string(" '") + static_cast<char>(b[0]) + "'";
      return text;
    }
    case OmfTypeIndex::tiUChar:
      return decimal ? Format("%u", static_cast<unsigned>(b[0])) : Format("0x%02X", static_cast<unsigned>(b[0]));
    case OmfTypeIndex::tiInt:
      return decimal ? Format("%d", static_cast<int>(static_cast<int16_t>(word16()))) : Format("0x%04X", word16());
    case OmfTypeIndex::tiUInt: return decimal ? Format("%u", word16()) : Format("0x%04X", word16());
    case OmfTypeIndex::tiLong:
      return decimal ? Format("%ld", static_cast<long>(static_cast<int32_t>(big32()))) : Format("0x%08X", big32());
    case OmfTypeIndex::tiULong:
      return decimal ? Format("%lu", static_cast<unsigned long>(big32())) : Format("0x%08X", big32());
    case OmfTypeIndex::tiFlatLitEdn:
    case OmfTypeIndex::tiDouble: return decimal ? FloatText(little32()) : Format("0x%08X", little32());
    case OmfTypeIndex::tiFloatBigEdn:
      // The hex text shows the word as the little-endian floats do.
      return decimal ? FloatText(big32()) : Format("0x%08X", little32());
    // A non-numeric type yields empty text; ValueText routes such types elsewhere before calling
    // here.
    default: return {};
  }
}

std::vector<std::string> WatchProcedureNames(const OmfModule* modules) {
  std::vector<std::string> names;
  for (const OmfModule* m = modules; m; m = m->Next)
    for (const OmfProcedure* p = m->Procs; p; p = p->Next) names.push_back(p->Name);
  // The comparator is an ascending case-insensitive order, and stable_sort keeps names that differ
  // only in case in module and procedure order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return NameGreater(b, a); });
  return names;
}

void SortWatchRows(std::vector<WatchRow>& rows) {
  if (rows.size() < 2) return;
  // Each pass swaps any later row that sorts before row i, so after pass i row i holds the
  // smallest remaining name. The work grows with the square of the row count.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (NameGreater(rows[i].name, rows[j].name)) std::swap(rows[i], rows[j]);
}

// ------------------------------------------------------------------ model

void WatchModel::Refresh(const OmfSymbol* globals, const OmfSymbol* locals) {
  globals_ = globals;
  locals_ = locals;
  // Clearing first drops the bytes of variables no longer listed; a byte needed by both lists
  // becomes a single map entry.
  inRAM_.clear();
  ex1k_.clear();
  ex64k_.clear();
  Collect(globals_);
  Collect(locals_);
  // A running target is not read: the rows say so until the next halt.
  readSkipped_ = target_.TargetRunning();
  // Reset on each refresh so that a board busy once does not silence later refreshes.
  boardNotReady_ = false;
  // Returning here leaves every entry with read false, so ByteAt reports NotRead. While the target
  // runs, ValueText shows the running text before looking at any byte.
  if (readSkipped_ || !target_.Ice()) return;
  // The order matters for boardNotReady_: a board found not ready during the 1 KB list makes the
  // 64 KB and internal lists fail without being asked.
  ReadCache(ex1k_, ListKind::Ex1k);
  ReadCache(ex64k_, ListKind::Ex64k);
  ReadCache(inRAM_, ListKind::InRAM);
}

void WatchModel::Detach() {
  globals_ = nullptr;
  locals_ = nullptr;
  inRAM_.clear();
  ex1k_.clear();
  ex64k_.clear();
  readSkipped_ = false;
}

void WatchModel::Collect(const OmfSymbol* list) {
  // Enters one empty entry per byte each variable occupies, and map keys fold duplicates into one
  // entry. XDATA bytes go to the 64 KB cache and, below the 1 KB size, also to the 1 KB cache, so
  // either setting finds them without a new read.
  for (const OmfSymbol* s = list; s; s = s->Next) {
    const uint32_t a = s->Address;
    const int size = WatchValueSize(s->TypeIndex);
    switch (s->Space) {
      case MemorySpace::XDATA:
        for (int k = 0; k < size; ++k) {
          const uint16_t x = ExternalAddress(a + k);
          if (In1kRAM(x)) ex1k_[x] = {};
          ex64k_[x] = {};
        }
        break;
      case MemorySpace::DATA:
      case MemorySpace::IDATA:
        for (int k = 0; k < size; ++k)
          if (!IsSfrAddress(s->Space, a + k)) inRAM_[InternalAddress(a + k)] = {};
        break;
      // A bit address below 0x80 lies in the bit-addressable bytes from 0x20, so bit 0x0B maps to
      // byte 0x21. From 0x80 up it belongs to the SFR at the bit address with its low three bits
      // cleared, so bit 0x93 maps to 0x90.
      case MemorySpace::BIT: inRAM_[InternalAddress(a >= 0x80 ? (a & 0xF8) : 0x20 + a / 8)] = {}; break;
      default: break;
    }
  }
}

void WatchModel::ReadCache(Cache& cache, ListKind kind) {
  IceCommands* ice = target_.Ice();
  // Walks the cache in address order and keeps each chunk's iterators so the answers can be
  // written straight back into the entries. The external lists send two address bytes per entry,
  // high byte first; the internal list sends one.
  auto it = cache.begin();
  while (it != cache.end()) {
    // The emulator must not touch external RAM while a MOVX is due.
    if (kind == ListKind::Ex64k && target_.IsPCAtMovx()) return;
    std::vector<Cache::iterator> chunk;
    std::vector<uint8_t> addresses;
    for (; it != cache.end() && chunk.size() < kListChunk; ++it) {
      chunk.push_back(it);
      if (kind != ListKind::InRAM) addresses.push_back(static_cast<uint8_t>(it->first >> 8));
      addresses.push_back(static_cast<uint8_t>(it->first));
    }
    std::vector<uint8_t> values(chunk.size(), 0);
    const int n = static_cast<int>(chunk.size());
    bool ok = false;
    // A board that stayed busy through a whole ready wait is asked nothing
    // more in this refresh: each list would keep the user waiting as long.
    if (!boardNotReady_) {
      switch (kind) {
        case ListKind::InRAM: ok = ice->RxInRAMList(addresses.data(), values.data(), n); break;
        case ListKind::Ex1k: ok = ice->Rx1kRAMList(addresses.data(), values.data(), n); break;
        case ListKind::Ex64k: ok = ice->RxExRAMList(addresses.data(), values.data(), n); break;
      }
      // Busy is recorded only when the read failed and the board reports not ready. Later chunks
      // and lists then take the failure path without sending a request.
      boardNotReady_ = !ok && ice->NotReady();
    }
    // A failed or skipped request marks every byte of its chunk as read and failed, with value 0.
    for (std::size_t k = 0; k < chunk.size(); ++k)
      chunk[k]->second = ok ? CachedByte{values[k], false, true} : CachedByte{0, true, true};
  }
}

// Never reads the target. SFR bytes come from the target's SFR copy; all other bytes come from the
// cache that Collect filled and ReadCache answered.
WatchModel::ByteState WatchModel::ByteAt(MemorySpace space, uint32_t address, uint8_t& value) const {
  value = 0;
  if (IsSfrAddress(space, address))
    return target_.GetSFRValue(InternalAddress(address), value) ? ByteState::Valid : ByteState::Failed;
  const Cache* cache = &inRAM_;
  const char* missing = "Error Debug!! The InRAM element Not found";
  uint16_t key = InternalAddress(address);
  if (space == MemorySpace::XDATA) {
    key = ExternalAddress(address);
    // In the 1K setting the on-chip RAM answers below its size; above it,
    // MOVX reaches the external RAM, which the 64 KB list has read.
    const bool external = exRAM64k_ || !In1kRAM(key);
    cache = external ? &ex64k_ : &ex1k_;
    missing = external ? "Error Debug!! The Ex64kRAM element Not found" : "Error Debug!! The ExRAM element Not found";
  }
  const auto it = cache->find(key);
  // A byte that Collect never entered shows a message and counts as a valid 0, so the row still
  // prints a number.
  if (it == cache->end()) {
    ShowIdeMessage(missing);
    value = 0;
    return ByteState::Valid;
  }
  value = it->second.value;
  // An unread entry hands back value 0, and NotRead is returned before the failed flag is checked.
  if (!it->second.read) return ByteState::NotRead;
  return it->second.failed ? ByteState::Failed : ByteState::Valid;
}

std::string WatchModel::StateText(ByteState state) {
  return state == ByteState::NotRead ? kWatchNotReadText : kWatchReadErrorText;
}

// Bit address a selects bit a % 8 of its byte, so bit 0x0B is bit 3 of byte 0x21. Bits from 0x80
// up read the SFR copy directly rather than the cache.
std::string WatchModel::BitText(const OmfSymbol& s) const {
  if (readSkipped_) return kWatchRunningText;
  const uint32_t a = s.Address;
  uint8_t byte = 0;
  if (a < 0x80) {
    // Passing BIT space keeps IsSfrAddress false, so the internal RAM cache answers for byte 0x20
    // and up.
    const ByteState state = ByteAt(MemorySpace::BIT, 0x20 + a / 8, byte);
    if (state != ByteState::Valid) return StateText(state);
  } else if (!target_.GetSFRValue(a & 0xF8, byte)) {
    return kWatchReadErrorText;
  }
  return (byte >> (a % 8)) & 1 ? "1" : "0";
}

std::string WatchModel::ValueText(const OmfSymbol& s) const {
  // Bit, code label, void and overflow types are handled before any byte is read; a tiBit outside
  // BIT space shows nothing.
  switch (s.TypeIndex) {
    case OmfTypeIndex::tiBit: return s.Space == MemorySpace::BIT ? BitText(s) : std::string();
    case OmfTypeIndex::tiCodeLabel: return "tiCodeLabel";
    case OmfTypeIndex::tiVoid: return "tiVoid";
    case OmfTypeIndex::tiOverFlow: return "tiOverFlow";
    default: break;
  }
  if (!IsNumeric(s.TypeIndex)) return WatchAddressText(s.Space, s.Address);

  const int size = WatchValueSize(s.TypeIndex);
  uint8_t bytes[4] = {0, 0, 0, 0};
  // The code path does not check readSkipped_, so code values still show while the target runs.
  if (s.Space == MemorySpace::CODE) {
    // Only the bytes inside the image; a value running past its end reads 0 there.
    const uint32_t inImage = std::min<uint32_t>(static_cast<uint32_t>(size), kCodeSize - s.Address);
    // Example: a long at kCodeSize - 2 copies 2 bytes and its last 2 stay 0. A failed copy shows 0
    // in every byte.
    if (!target_.GetCodeBytes(s.Address, bytes, inImage)) std::fill(bytes, bytes + 4, 0);
  } else {
    if (readSkipped_) return kWatchRunningText;
    bool failed = false;
    bool notRead = false;
    for (int k = 0; k < size; ++k) {
      const ByteState state = ByteAt(s.Space, static_cast<uint32_t>(s.Address) + k, bytes[k]);
      failed |= state == ByteState::Failed;
      notRead |= state == ByteState::NotRead;
    }
    // An unread byte outranks a failed one, so a value that has both shows kWatchNotReadText.
    if (notRead) return kWatchNotReadText;
    if (failed) return kWatchReadErrorText;
  }
  return FormatWatchNumber(s.TypeIndex, bytes, decimal_);
}

std::vector<WatchRow> WatchModel::Rows(const OmfSymbol* list) const {
  std::vector<WatchRow> rows;
  for (const OmfSymbol* s = list; s; s = s->Next) {
    // Symbols whose space is NUMBER or above are left out of the rows.
    if (static_cast<uint8_t>(s->Space) >= static_cast<uint8_t>(MemorySpace::NUMBER)) continue;
    WatchRow row;
    row.name = s->Name;
    row.address = WatchAddressText(s->Space, s->Address);
    row.value = ValueText(*s);
    rows.push_back(std::move(row));
  }
  SortWatchRows(rows);
  return rows;
}

}  // namespace vx930
