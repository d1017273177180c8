// "AUTOBOX": the Auto dialog, a view over AutoBox (its three procedures in
// core), opening "SERIAL_BOX", "SECTORBOX" and "LOCKBIT_SELECT_BOX" over it. The step boxes 1221 and 1340 to 1349, the
// serial-number lines 1019 to 1021, the address field 1049 and the result panel 1048 drawn in the fixed font (dark
// blue, failures dark red), the buttons Run, Close, 1098 and 1018, and the three mode buttons that stay disabled. A 300
// ms timer hands the key poll to the model unless the programmer is busy.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "programmer/ui/core/auto/auto_box_procs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zolvek {

// The result panel 1048: the model's lines, cell by cell in their colours.
class AutoResultView final : public QWidget {
public:
  AutoResultView(const AutoResultPanel& panel, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const AutoResultPanel& panel_;
};

// What the dialog needs besides the engine.
struct AutoBoxParts {
  OperationEngine& engine;
  BufferTransfers& transfers;
  // Whether the programmer is busy (the input hook): the timer waits then.
  std::function<bool()> busy;
};

class AutoBoxDialog final : public QDialog, private AutoBoxHost {
  Q_OBJECT

public:
  AutoBoxDialog(AutoProcedure procedure, const AutoBoxParts& parts, QWidget* parent = nullptr);
  ~AutoBoxDialog() override;

  AutoBox& Model() { return *model_; }
  QCheckBox* Box(int id) const;
  QPushButton* Button(int id) const;
  QTimer* KeyTimer() const { return timer_; }
  AutoResultView* Results() const { return results_; }

  // Close: only while no Run is in progress.
  void reject() override;

private:
  // AutoBoxHost
  void SetBusyCursor(bool busy) override;
  void RunSerialBox(SerialNumberDialog& box) override;
  void RunSectorBox() override;
  void RunLockBitSelect() override;
  void Repaint() override;

  // The controls from the model.
  void Sync();
  void Tick();

  AutoBoxParts parts_;
  std::unique_ptr<AutoBox> model_;
  std::map<int, QCheckBox*> boxes_;
  std::map<int, QPushButton*> buttons_;
  std::map<int, QRadioButton*> modes_;
  QLabel* mfr_;
  QLabel* type_;
  QLabel* serialText_;
  QLabel* serialLabel_;
  QLabel* serialAddress_;
  QLabel* address_;
  AutoResultView* results_;
  QTimer* timer_;
  int busyCursors_ = 0;
  bool syncing_ = false;
};

// The Auto command (and a job's Auto run): the dialog of the procedure,
// modal over parent, until it is closed.
void RunAutoDialog(AutoProcedure procedure, const AutoBoxParts& parts, QWidget* parent);

}  // namespace zolvek
