// The status panel "DeviceBox": a small tool window titled "Programmer
// Status" in the main window's client area, showing the device, the link,
// the Target Zone and the buffer. It takes no input; its texts come from
// DeviceBoxTexts, item by item (object names "ctl<item>").
#pragma once

#include <QFrame>
#include <map>

#include "programmer/ui/core/host_interfaces.h"

class QLabel;

namespace zolvek {

class DeviceBoxProc final : public QFrame, public PanelView {
public:
  explicit DeviceBoxProc(QWidget* parent);

  void SetItem(int item, const std::string& text) override;
  QString Item(int item) const;

private:
  QLabel* Value(int item, int minChars);
  std::map<int, QLabel*> items_;
};

}  // namespace zolvek
