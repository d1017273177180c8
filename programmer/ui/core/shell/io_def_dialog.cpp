/*
 * Builds the link dialog's view from LinkState and turns the user's choice into a reconnection.
 * InitDialog and the Click handlers each pick one of the three Show methods, which set the radio,
 * labels and enabled flags and refill or clear the lists. SelectPort and SelectRate only store
 * indexes; OpenChosenLink checks them with SelectedIn before copying them into LinkState. Ok
 * closes every link, sets LinkKind from the radio, opens the chosen link and identifies the
 * programmer. On success, Online reloads the driver and device state. Changed lets the window
 * repaint between those steps.
 */
#include "programmer/ui/core/shell/io_def_dialog.h"

#include <cstdio>

#include "platform/messages.h"
#include "programmer/link/connection.h"
#include "programmer/link/downloads.h"
#include "programmer/ui/core/shell_texts.h"

namespace zolvek {

// Only present ports are listed, so a list position can differ from the port index. data keeps the
// index, and portSelected is the position of ComIndex, or -1 when that port is absent. Example:
// with COM1 absent, COM2 and COM3 present and ComIndex 2, COM3 is entry 1 and is selected.
void IoDefDialog::FillSerialPorts() {
  view_.ports.clear();
  view_.portSelected = -1;
  const LinkState& s = p_.link;
  for (int i = 0; i < LinkState::ComPortCount; ++i) {
    if (!s.ComPresent[i]) continue;
    char text[32];
    std::snprintf(text, sizeof text, "COM%d (%X)", i + 1, static_cast<unsigned>(ComBaseTable[i]));
    if (i == s.ComIndex) view_.portSelected = static_cast<int>(view_.ports.size());
    view_.ports.push_back({text, i});
  }
}

void IoDefDialog::FillParallelPorts() {
  view_.ports.clear();
  const LinkState& s = p_.link;
  // Bounded by the base table as well as LptCount, so LptBaseTable[n - 1] is only read inside the
  // table.
  for (int n = 1; n <= s.LptCount && n <= static_cast<int>(s.LptBaseTable.size()); ++n) {
    char text[32];
    std::snprintf(text, sizeof text, "LPT%d (%X)", n, static_cast<unsigned>(s.LptBaseTable[n - 1]));
    view_.ports.push_back({text, n - 1});
  }
  // The ports are listed from LPT1 without gaps, so a list position equals LptNumber - 1. A number
  // beyond the list selects nothing.
  view_.portSelected = SelectedIn(view_.ports, s.LptNumber - 1) ? s.LptNumber - 1 : -1;
}

void IoDefDialog::FillRates() {
  view_.rates.clear();
  for (std::size_t i = 0; i < BaudCount; ++i)
    view_.rates.push_back({std::to_string(BaudTable[i]), static_cast<int>(i)});
  // A stored BaudIndex at or past BaudCount leaves the rate list unselected.
  view_.rateSelected = p_.link.BaudIndex < BaudCount ? p_.link.BaudIndex : -1;
}

void IoDefDialog::ShowSerial() {
  view_.checked = LinkRadio::Com;
  view_.portLabel = text::kSerialPortLabel;
  view_.rateLabel = text::kBaudrateLabel;
  view_.portsEnabled = view_.ratesEnabled = true;
  FillSerialPorts();
  FillRates();
}

void IoDefDialog::ShowParallel() {
  view_.checked = LinkRadio::Parallel;
  view_.portLabel = text::kParallelPortLabel;
  view_.rateLabel.clear();
  view_.portsEnabled = true;
  view_.ratesEnabled = false;
  // The parallel page has no rate, so the serial rates and their selection are dropped rather than
  // left showing.
  view_.rates.clear();
  view_.rateSelected = -1;
  FillParallelPorts();
}

void IoDefDialog::ShowUsb() {
  view_.checked = LinkRadio::Usb;
  view_.portLabel = text::kUsbPortLabel;
  view_.rateLabel.clear();
  view_.ports.clear();
  view_.rates.clear();
  view_.portSelected = view_.rateSelected = -1;
  view_.portsEnabled = view_.ratesEnabled = false;
}

void IoDefDialog::InitDialog() {
  // Set once when the dialog opens. ClickParallel refuses while it is false, so the radio cannot
  // move to PARALLEL without a port.
  view_.parallelEnabled = p_.link.LptCount > 0;
  // Any LinkKind other than USB or LPT, including a value read from the settings file that names
  // no kind, shows the serial page.
  switch (p_.link.LinkKind) {
    case kLinkUsb: ShowUsb(); break;
    case kLinkLpt: ShowParallel(); break;
    default: ShowSerial(); break;
  }
  view_.status = p_.link.Offline == 1 ? text::kNotExist : text::kExist;
}

void IoDefDialog::ClickCom() { ShowSerial(); }

void IoDefDialog::ClickParallel() {
  if (!view_.parallelEnabled) return;
  ShowParallel();
  LinkState& s = p_.link;
  // LptBase is refreshed from the stored LptNumber, not from the list selection. An LptNumber
  // outside the table leaves LptBase as it was.
  if (s.LptNumber >= 1 && s.LptNumber <= static_cast<int32_t>(s.LptBaseTable.size())) s.LptBase = s.LptBaseTable[s.LptNumber - 1];
}

void IoDefDialog::ClickUsb() {
  if (p_.link.UsbUnavailable == 1) {
    // The radio the click moved from is checked again; the lists still show it.
    platform::Messages().Show({text::kNoUsbSupport, text::kProgrammerStatus, platform::Buttons::Ok, platform::Icon::Question});
    return;
  }
  ShowUsb();
}

// firstRate captures BaudIndex before the rate chosen in the list is stored, so Identify's rate
// search starts from the rate in force before OK.
bool IoDefDialog::OpenChosenLink(int& firstRate) {
  LinkState& s = p_.link;
  ProgrammerLink& link = p_.programmerLink;
  firstRate = s.BaudIndex;
  switch (s.LinkKind) {
    case kLinkCom: {
      if (SelectedIn(view_.rates, view_.rateSelected)) s.BaudIndex = static_cast<uint8_t>(view_.rates[view_.rateSelected].data);
      const bool port = SelectedIn(view_.ports, view_.portSelected);
      if (port) s.ComIndex = view_.ports[view_.portSelected].data;
      // The display is refreshed before the no-port return, so it shows the kept ComIndex with the
      // newly chosen rate.
      link_.UpdateComDisplay();
      if (!port) return false;
      link.Com().ComOpen(s.ComIndex + 1);
      return true;
    }
    case kLinkLpt:
      // The list position is used directly as the port number, since FillParallelPorts lists LPT1
      // upward. With no selection, LptNumber stays and the link is still opened.
      if (SelectedIn(view_.ports, view_.portSelected)) s.LptNumber = view_.portSelected + 1;
      link.Lpt().LptOpenLink();
      return true;
    default:
      // Without a bound library or a found programmer nothing is reset, yet true is returned and
      // Identify decides the outcome.
      if (s.UsbUnavailable == 0 && s.UsbNotFound == 0) link.Usb().UsbReset();
      return true;
  }
}

// Runs only after a successful identification. The driver cache is cleared before LoadDriver, and
// the buffer kind and device are set before InitProgrammer. The checksum is shown last, after the
// status says the link exists.
void IoDefDialog::Online() {
  LinkState& s = p_.link;
  ClearDriverCache(s);
  LoadMonitor(p_.commands, p_.shell.ProgramDir);
  link_.LoadDriver();
  p_.buffers.SelectBufferKind();
  p_.devices.ApplySelectedDevice();
  InitProgrammer(p_.commands);
  view_.status = text::kExist;
  p_.panel.ShowTargetZone();
  p_.buffers.ShowBufferChecksum();
}

void IoDefDialog::Ok() {
  LinkState& s = p_.link;
  // The status is blanked and Changed called so the window shows the empty line while the
  // reconnection runs.
  view_.status.clear();
  Changed();
  // Quit goes out on the old link before all links close; SendQuit itself skips an offline or
  // closed link.
  link_.SendQuit();
  link_.CloseAllToReconnect();
  s.LinkKind = view_.checked == LinkRadio::Com ? kLinkCom : view_.checked == LinkRadio::Parallel ? kLinkLpt : kLinkUsb;
  p_.MainWindow.SetBusyCursor(true);
  // FindUsb runs after LinkKind was taken from the radio and may set it to USB when a programmer
  // is found there. The view then switches to the USB page so the radio matches LinkKind.
  link_.FindUsb();
  if (s.LinkKind == kLinkUsb && view_.checked != LinkRadio::Usb) {
    ShowUsb();
    Changed();
  }
  int firstRate = s.BaudIndex;
  const bool opened = OpenChosenLink(firstRate);
  // Identify runs only when something was opened. A failed open and a failed identification both
  // leave Offline at 1 and show NOT EXIST.
  const bool found = opened && link_.Identify(firstRate) == Identification::Ok;
  s.Offline = found ? 0 : 1;
  if (found)
    Online();
  else
    view_.status = text::kNotExist;
  // The link panel update and the cursor restore run on both outcomes.
  p_.panel.ShowLink();
  p_.MainWindow.SetBusyCursor(false);
}

// Puts the display values back from ComIndex and BaudIndex, which an earlier Ok may have changed;
// the reconnection itself stays.
void IoDefDialog::Cancel() { link_.UpdateComDisplay(); }

}  // namespace zolvek
