// The configuration dialogs' window: one QDialog that draws any
// configuration dialog's logic (ConfigDialog) from its template's controls,
// the template's name as its object name and each numbered control as
// `ctlNNNN` (OK and Close as IDOK and IDCANCEL). Clicks, typing and list
// choices go to the logic, which the window then shows again; the result
// panel (ctl1048) paints the result lines in the fixed font, dark blue or
// dark red. A dialog that polls the start key runs a 300 ms timer. ESC and
// the title bar's close do what Close does.
#pragma once

#include <QDialog>
#include <QFrame>
#include <map>
#include <vector>

#include "programmer/ui/core/config/config_dialog.h"

class QTimer;

namespace zolvek {

class ResultPanel final : public QFrame {
  Q_OBJECT

public:
  explicit ResultPanel(QWidget* parent = nullptr);
  void SetLines(const std::vector<ResultLine>& lines);
  const std::vector<ResultLine>& Lines() const { return lines_; }
  // Character height + 1 pixel.
  int LineHeight() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<ResultLine> lines_;
};

class ConfigBox final : public QDialog, public ConfigView {
  Q_OBJECT

public:
  // The logic must have been opened (ConfigDialog::Open).
  explicit ConfigBox(ConfigDialog& model, QWidget* parent = nullptr);
  ~ConfigBox() override;

  // The widget of a control id; null when the template has none.
  QWidget* Widget(int id) const;
  ResultPanel* Panel() const { return panel_; }
  QTimer* KeyTimer() const { return timer_; }

  void Refresh() override;
  void accept() override;
  void reject() override;

private:
  void Build();
  void Clicked(int id);

  ConfigDialog& model_;
  std::map<int, QWidget*> widgets_;
  ResultPanel* panel_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace zolvek
