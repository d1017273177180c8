/*
 * Opens, identifies and closes the programmer link, each step a dispatch on LinkKind to the COM,
 * LPT or USB transport of programmerLink. The scanning steps bring LinkState into range (LptCount,
 * LptNumber, ComIndex) before the start-up or the dialog uses it. UpdateComDisplay copies the
 * indexes into ShellState. A reconnection runs SendQuit, then CloseAllToReconnect, then an open of
 * the chosen kind, then Identify. shutDown_ guards Shutdown so it runs once.
 */
#include "programmer/ui/core/shell/link_setup.h"

#include <algorithm>

#include "platform/clock.h"
#include "programmer/link/connection.h"
#include "programmer/link/downloads.h"

namespace zolvek {

void LinkSetup::ProbeComPorts() { p_.programmerLink.Com().ComProbe(); }

void LinkSetup::BindUsb() {
  // Reset before the load, so only this load decides the flag.
  p_.link.UsbUnavailable = 0;
  p_.usb.LoadUsbLibrary(p_.link);
  p_.programmerLink.Usb().SetApi(p_.usb.Api());
}

void LinkSetup::FindUsb() { FindUsbProgrammer(p_.link, p_.usb.Api()); }

void LinkSetup::ScanParallelPorts() {
  LinkState& s = p_.link;
  LptTransport& lpt = p_.programmerLink.Lpt();
  // A failed scan forces the count to 0; a successful one keeps the count the scan set, clamped to
  // the table.
  if (!lpt.LptScanPorts()) s.LptCount = 0;
  // Ports past the base table cannot be listed or addressed.
  s.LptCount = std::clamp<int32_t>(s.LptCount, 0, static_cast<int32_t>(s.LptBaseTable.size()));
  // With no port, LptNumber only has to index the base table; with ports, it must name one of
  // them. Example: LptCount 2 and a stored LptNumber 3 becomes 1.
  if (s.LptCount == 0) {
    if (s.LptNumber < 1 || s.LptNumber > static_cast<int32_t>(s.LptBaseTable.size())) s.LptNumber = 1;
  } else if (s.LptNumber < 1 || s.LptNumber > s.LptCount) {
    s.LptNumber = 1;
  }
  // LptBase is read only after LptNumber is settled.
  s.LptBase = lpt.TableBase();
}

void LinkSetup::FallBackToPresentCom() {
  LinkState& s = p_.link;
  // An index that already names a present port is kept. With no port present at all, ComIndex
  // stays as it was, even out of range.
  if (s.ComIndex >= 0 && s.ComIndex < LinkState::ComPortCount && s.ComPresent[s.ComIndex]) return;
  for (int i = 0; i < LinkState::ComPortCount; ++i) {
    if (s.ComPresent[i]) {
      s.ComIndex = i;
      return;
    }
  }
}

void LinkSetup::UpdateComDisplay() {
  const LinkState& s = p_.link;
  // Each value is copied only when its index fits its table; otherwise the previous display value
  // stays.
  if (s.ComIndex >= 0 && s.ComIndex < static_cast<int32_t>(ComBaseTable.size())) p_.shell.ComBase = ComBaseTable[s.ComIndex];
  if (s.BaudIndex < BaudCount) p_.shell.BaudRate = BaudTable[s.BaudIndex];
}

void LinkSetup::OpenLinkOfKind() {
  LinkState& s = p_.link;
  switch (s.LinkKind) {
    // ComOpen takes a one-based port number, so ComIndex 0 opens port 1.
    case kLinkCom: p_.programmerLink.Com().ComOpen(s.ComIndex + 1); break;
    case kLinkLpt:
      // The port driver wants a moment after the survey closed it.
      platform::CurrentClock().Sleep(500);
      p_.programmerLink.Lpt().LptOpenLink();
      break;
    case kLinkUsb:
      if (s.UsbUnavailable == 0 && s.UsbNotFound == 0) p_.programmerLink.Usb().UsbReset();
      break;
    default: break;
  }
}

bool LinkSetup::LinkOpen() {
  switch (p_.link.LinkKind) {
    case kLinkLpt: return p_.programmerLink.Lpt().IsOpen();
    case kLinkUsb: return p_.programmerLink.Usb().IsOpen();
    default: return p_.programmerLink.Com().IsOpen();
  }
}

Identification LinkSetup::Identify(int firstRate) {
  // Any nonzero result of ConnectProgrammer gives NoAnswer, and CheckPack is then not run.
  if (ConnectProgrammer(p_.commands, firstRate) != 0) return Identification::NoAnswer;
  if (CheckPack(p_.commands) != 0) return Identification::WrongPack;
  return Identification::Ok;
}

void LinkSetup::CloseLinkOfKind() {
  switch (p_.link.LinkKind) {
    case kLinkCom: p_.programmerLink.Com().ComClose(); break;
    case kLinkLpt: p_.programmerLink.Lpt().LptCloseLink(); break;
    case kLinkUsb: p_.programmerLink.Usb().UsbClose(); break;
    default: break;
  }
}

void LinkSetup::CloseAll() { p_.programmerLink.CloseAll(); }

void LinkSetup::CloseAllToReconnect() {
  LptTransport& lpt = p_.programmerLink.Lpt();
  if (lpt.IsOpen()) {
    lpt.LptInit();
    lpt.Port()->Close();
  }
  // The parallel port is closed now: CloseAll leaves it as it is.
  CloseAll();
}

void LinkSetup::SendQuit() {
  // Nothing is sent when Offline is nonzero or the link of LinkKind is closed.
  if (p_.link.Offline || !LinkOpen()) return;
  // Never waits for a programmer still at work (Commands::Quit); what it
  // owes goes with the link.
  p_.commands.Quit();
}

void LinkSetup::Shutdown() {
  // Repeat calls return here. The API is detached from the transport before the library is freed,
  // so the transport keeps no entry points into it.
  if (shutDown_) return;
  shutDown_ = true;
  CloseAll();
  p_.programmerLink.Usb().SetApi(nullptr);
  p_.usb.Free();
}

int LinkSetup::LoadDriver() {
  const DeviceTypeRecord* device = p_.ops.CurrentDevice();
  // With no current device it returns 1 without touching the link.
  if (!device) return 1;
  return LoadDeviceDriver(p_.commands, DriverOf(*device), p_.images, p_.progress, nullptr);
}

}  // namespace zolvek
