// The device selection dialog's logic: a manufacturer list and a type list,
// both in the order a sorted list box keeps, each item carrying its
// catalogue index; moving to another manufacturer shows the type last
// chosen under it; OK stores the choice and sets the whole program up for
// the device (driver download, buffer kind, ApplySelectedDevice, checksum,
// the status panel, the memory-mapping notice), Cancel changes nothing.
//
// Choices where the program's own rules are silent:
// - A remembered manufacturer or type that the catalogue does not have (a
//   damaged settings or job file) opens the dialog on index 0 instead.
// - The lists keep the list control's word order: letters without regard
//   to case, blanks and punctuation before digits before letters, and a
//   hyphen or apostrophe weighed only between names otherwise equal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/catalogue/driver_images.h"
#include "programmer/link/commands.h"
#include "programmer/link/progress.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ops/status_panel.h"

namespace zolvek {

// What the dialog needs of the rest of the program. Messages go through
// platform::Messages().
class DeviceDialogHost {
public:
  virtual ~DeviceDialogHost() = default;
  // The status panel's fields; null when it is not open.
  virtual StatusPanelSink* Panel() = 0;
  // The hourglass (true) and back (false).
  virtual void SetBusyCursor(bool busy) = 0;
  // Where driver images come from, and the progress display of the driver
  // download (the status bar and the main progress bar).
  virtual const DriverImageSource& DriverImages() = 0;
  virtual Progress& DriverProgress() = 0;
};

// The order of a sorted list box: true when a sorts before b.
bool ListBoxLess(std::string_view a, std::string_view b);

struct ListItem {
  std::string text;
  uint32_t index = 0;  // the catalogue index
};

class DeviceDialog {
public:
  DeviceDialog(OpsState& ops, Commands& commands, DeviceDialogHost& host);

  static constexpr const char* kTitle = "Mfr./Type  Select";

  // List 1096 and list 1097 (the dialog manufacturer's types), sorted.
  const std::vector<ListItem>& Manufacturers() const { return manufacturers_; }
  const std::vector<ListItem>& Types() const { return types_; }
  // The selected rows of the two lists.
  int ManufacturerRow() const { return RowOf(manufacturers_, mfr_); }
  int TypeRow() const { return RowOf(types_, type_); }
  // Texts 1094 and 1095.
  std::string ManufacturerText() const;
  std::string TypeText() const;
  // The dialog's own choice, in catalogue indexes.
  uint32_t Manufacturer() const { return mfr_; }
  uint32_t Type() const { return type_; }

  // A selection change in list 1096: its manufacturer, its types, and the
  // type remembered for it. Rows out of the list are ignored.
  void SelectManufacturerRow(int row);
  // A selection change in list 1097.
  void SelectTypeRow(int row);
  // OK (and a double click in the type list).
  void Accept();

private:
  static int RowOf(const std::vector<ListItem>& items, uint32_t index);
  void FillTypes();

  OpsState& ops_;
  Commands& commands_;
  DeviceDialogHost& host_;
  std::vector<ListItem> manufacturers_;
  std::vector<ListItem> types_;
  uint32_t mfr_ = 0;
  uint32_t type_ = 0;
};

}  // namespace zolvek
