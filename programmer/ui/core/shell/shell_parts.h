// What the front end's managers share: the three states, the link and its
// command set, the USB library, the progress display, the status panel's
// texts, the buffer services and the device selection, the driver images and
// the main window's services. The Shell owns the parts and hands each
// manager this bundle of references.
#pragma once

#include "programmer/catalogue/driver_images.h"
#include "programmer/link/commands.h"
#include "programmer/link/d2xx.h"
#include "programmer/link/programmer_link.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/shell/device_box_texts.h"
#include "programmer/ui/core/host_interfaces.h"
#include "programmer/ui/core/shell/shell_state.h"

namespace zolvek {

struct ShellParts {
  LinkState& link;
  OpsState& ops;
  ShellState& shell;
  ProgrammerLink& programmerLink;
  Commands& commands;
  UsbLibrary& usb;
  Progress& progress;
  DeviceBoxTexts& panel;
  BufferServices& buffers;
  DeviceSelection& devices;
  const DriverImageSource& images;
  MainFrame& MainWindow;
  DialogHost& dialogs;
};

}  // namespace zolvek
