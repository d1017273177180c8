// The link to the programmer: binding the USB library, finding the ports,
// opening the link of LinkKind, identifying the programmer, and closing
// links, each only while it is open and once. The start-up, the link dialog
// and the exit go through here; nothing is sent on a link that is closed.
#pragma once

#include "programmer/ui/core/shell/shell_parts.h"

namespace zolvek {

// How an identification ended.
enum class Identification { Ok, NoAnswer, WrongPack };

class LinkSetup {
public:
  explicit LinkSetup(const ShellParts& parts) : p_(parts) {}

  // ComPresent of every COM port (each only opened and closed).
  void ProbeComPorts();
  // The USB library bound, and its entry points given to the transport;
  // UsbUnavailable tells whether that worked.
  void BindUsb();
  // A programmer on USB becomes the link.
  void FindUsb();
  // The parallel ports: their count and bases, LptNumber brought into them.
  // Without a port driver, or with no port, LptCount is 0 and the parallel
  // link cannot be chosen.
  void ScanParallelPorts();
  // ComIndex onto the first present port when its own is absent.
  void FallBackToPresentCom();
  // ComBase and BaudRate for display.
  void UpdateComDisplay();

  // Opens the link of LinkKind as the start-up does (COM, LPT after a
  // pause for the port driver, USB when found); other kinds open nothing.
  void OpenLinkOfKind();
  // Whether the link of LinkKind is open.
  bool LinkOpen();
  // ConnectProgrammer (COM: the rate search from firstRate), then CheckPack.
  Identification Identify(int firstRate);

  // Closes the link of LinkKind (the start-up's Cancel).
  void CloseLinkOfKind();
  // Closes every link that is open (the exit: the parallel port's lines
  // left low).
  void CloseAll();
  // Closes every link before another is opened: the parallel port is left
  // as LptInit sets it, then its driver closed.
  void CloseAllToReconnect();
  // The quit command, unless Offline, the link is closed or the programmer
  // still owes what an ended wait was for (then nothing is sent).
  void SendQuit();
  // Every link closed and the USB library freed; a second call does nothing.
  void Shutdown();

  // The driver of the current device into the programmer (0 loaded or
  // already there); 1 without a device.
  int LoadDriver();

private:
  ShellParts p_;
  bool shutDown_ = false;
};

}  // namespace zolvek
