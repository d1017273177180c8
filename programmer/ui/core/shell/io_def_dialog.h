// The link set-up dialog "IODEF_BOX": the choice of link (RS-232C, PARALLEL,
// USB), the port and the rate, and the reconnection on OK, which leaves the
// dialog open with "EXIST" or "NOT EXIST". The window shows View() after each
// call and passes the user's list choices in before OK.
//
// Choices where the program's own rules are silent or unsafe:
// - PARALLEL cannot be chosen without a parallel port.
// - OK with RS-232C and no serial port in the list keeps ComIndex, opens
//   nothing and shows "NOT EXIST" (the program goes offline).
// - A refused USB choice checks again the radio that was checked before the
//   click, so the radio always matches the lists shown.
// - Every list index is bounded: a selection outside its list is no choice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "programmer/ui/core/shell/link_setup.h"

namespace zolvek {

enum class LinkRadio { Com, Parallel, Usb };

struct ListEntry {
  std::string text;
  int data = 0;  // serial: the zero-based port index
};

struct IoDefView {
  LinkRadio checked = LinkRadio::Com;
  bool parallelEnabled = true;
  std::string portLabel = "COM :";
  std::string rateLabel = "Baudrate :";
  std::string status = "Not Exist";
  std::vector<ListEntry> ports;
  int portSelected = -1;
  bool portsEnabled = true;
  std::vector<ListEntry> rates;
  int rateSelected = -1;
  bool ratesEnabled = true;
};

class IoDefDialog {
public:
  IoDefDialog(const ShellParts& parts, LinkSetup& link) : p_(parts), link_(link) {}

  const IoDefView& View() const { return view_; }
  // Called after each change of View() in the middle of OK, so the window
  // can show it while the reconnection runs.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

  void InitDialog();
  void ClickCom();
  void ClickParallel();
  void ClickUsb();
  void SelectPort(int index) { view_.portSelected = index; }
  void SelectRate(int index) { view_.rateSelected = index; }
  // The reconnection; the dialog stays open.
  void Ok();
  // Closes the dialog (the window does); the reconnections made stay.
  void Cancel();

private:
  void ShowSerial();
  void ShowParallel();
  void ShowUsb();
  void FillSerialPorts();
  void FillParallelPorts();
  void FillRates();
  bool SelectedIn(const std::vector<ListEntry>& list, int index) const {
    return index >= 0 && index < static_cast<int>(list.size());
  }
  void Changed() {
    if (changed_) changed_();
  }
  // Opens the chosen link; false when there was nothing to open.
  bool OpenChosenLink(int& firstRate);
  void Online();

  ShellParts p_;
  LinkSetup& link_;
  IoDefView view_;
  std::function<void()> changed_;
};

}  // namespace zolvek
