/*
 * Holds the device selection dialog's state and its list ordering. ListBoxLess compares
 * case-folded weight keys first and then breaks ties. The constructor builds the sorted
 * manufacturer list, picks the current manufacturer, and FillTypes builds its sorted type list
 * with the remembered type selected. The row selectors change only mfr_ and type_; ops_ is not
 * changed until Accept passes the choice to DeviceSelection.
 */
#include "programmer/ui/core/shell/device_dialog.h"

#include <algorithm>

#include "programmer/link/downloads.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"

namespace zolvek {

namespace {

// Blanks and punctuation in the order the list control sorts them, all
// before the digits and the letters.
constexpr std::string_view kSymbolOrder = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

// Hyphens and apostrophes are left out of the primary key, so "AT-29" and "AT29" weigh the same.
bool IgnoredInWords(char c) { return c == '-' || c == '\''; }

// The primary weight of a character; letters without regard to case.
int Weight(char c) {
  // Weights are 1 to 31 for the symbols by their position in kSymbolOrder, 100 to 109 for digits,
  // 200 to 225 for letters with case ignored, and 300 plus the byte for anything else. For example
  // ' ' weighs 1, '7' weighs 107, and both 'b' and 'B' weigh 201.
  const auto u = static_cast<unsigned char>(c);
  if (const auto at = kSymbolOrder.find(c); at != std::string_view::npos) return 1 + static_cast<int>(at);
  if (c >= '0' && c <= '9') return 100 + (c - '0');
  if (c >= 'a' && c <= 'z') return 200 + (c - 'a');
  if (c >= 'A' && c <= 'Z') return 200 + (c - 'A');
  return 300 + u;
}

std::vector<int> PrimaryKey(std::string_view s) {
  std::vector<int> key;
  key.reserve(s.size());
  for (char c : s)
    if (!IgnoredInWords(c)) key.push_back(Weight(c));
  return key;
}

}  // namespace

bool ListBoxLess(std::string_view a, std::string_view b) {
  const std::vector<int> ka = PrimaryKey(a), kb = PrimaryKey(b);
  // With different keys, the usual prefix-first order applies, so "AT2" sorts before "AT29".
  if (ka != kb) return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end());
  // Equal as words: the one without the hyphen first, then lower case first.
  const auto ignored = [](std::string_view s) { return std::count_if(s.begin(), s.end(), IgnoredInWords); };
  // "AT29" sorts before "AT-29" because it has fewer ignored characters.
  if (ignored(a) != ignored(b)) return ignored(a) < ignored(b);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool la = a[i] >= 'a' && a[i] <= 'z', lb = b[i] >= 'a' && b[i] <= 'z';
    // At the first position where the weights match and exactly one character is lower case, the
    // lower-case string wins, so "at29" sorts before "AT29". A plain byte comparison settles
    // anything still tied.
    if (la != lb && Weight(a[i]) == Weight(b[i])) return la;
  }
  return a < b;
}

DeviceDialog::DeviceDialog(OpsState& ops, Commands& commands, DeviceDialogHost& host)
    : ops_(ops), commands_(commands), host_(host) {
  for (uint32_t m = 0; m < ManufacturerCount; ++m) {
    // Indexes without a name are left out of the list. stable_sort keeps catalogue order among
    // names that compare equal.
    if (const char* name = ManufacturerName(m)) manufacturers_.push_back({name, m});
  }
  std::stable_sort(manufacturers_.begin(), manufacturers_.end(),
                   [](const ListItem& a, const ListItem& b) { return ListBoxLess(a.text, b.text); });
  // A stored manufacturer the catalogue lacks opens the dialog on index 0.
  mfr_ = IsValidManufacturer(ops_.SelectedMfr) ? ops_.SelectedMfr : 0;
  FillTypes();
}

int DeviceDialog::RowOf(const std::vector<ListItem>& items, uint32_t index) {
  for (std::size_t row = 0; row < items.size(); ++row)
    if (items[row].index == index) return static_cast<int>(row);
  // Returns -1 when the index is not in the list, for example for a manufacturer with no types.
  return -1;
}

void DeviceDialog::FillTypes() {
  types_.clear();
  // Assumes FindDeviceType returns a record for every t below TypeCount(mfr_).
  for (uint32_t t = 0; t < TypeCount(mfr_); ++t) types_.push_back({FindDeviceType(mfr_, t)->name, t});
  std::stable_sort(types_.begin(), types_.end(),
                   [](const ListItem& a, const ListItem& b) { return ListBoxLess(a.text, b.text); });
  // The remembered type is kept per manufacturer in ops_.SelectedType. An invalid entry falls back
  // to 0.
  const uint32_t remembered = ops_.SelectedType[mfr_];
  type_ = IsValidType(mfr_, remembered) ? remembered : 0;
}

std::string DeviceDialog::ManufacturerText() const {
  const char* name = ManufacturerName(mfr_);
  return name ? name : "";
}

std::string DeviceDialog::TypeText() const {
  const DeviceTypeRecord* device = FindDeviceType(mfr_, type_);
  return device ? device->name : "";
}

void DeviceDialog::SelectManufacturerRow(int row) {
  // Rows outside the list are ignored. A valid row reloads the type list and restores that
  // manufacturer's remembered type.
  if (row < 0 || static_cast<std::size_t>(row) >= manufacturers_.size()) return;
  mfr_ = manufacturers_[static_cast<std::size_t>(row)].index;
  FillTypes();
}

void DeviceDialog::SelectTypeRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= types_.size()) return;
  type_ = types_[static_cast<std::size_t>(row)].index;
}

void DeviceDialog::Accept() {
  const DeviceTypeRecord* device = FindDeviceType(mfr_, type_);
  // Without a record for the chosen pair, nothing is stored or loaded.
  if (!device) return;
  StatusPanelSink* panel = host_.Panel();
  // BufferServices and DeviceSelection are built for this one call around the current panel, which
  // may be null. The driver download and the busy cursor go in as callbacks for
  // AcceptDeviceSelection to call.
  BufferServices services(commands_, ops_, panel);
  DeviceSelection selection(commands_, ops_, services, panel);
  selection.AcceptDeviceSelection(
      mfr_, type_,
      [&] { LoadDeviceDriver(commands_, DriverOf(*device), host_.DriverImages(), host_.DriverProgress(), nullptr); },
      [&](bool busy) { host_.SetBusyCursor(busy); });
}

}  // namespace zolvek
