// The Qt side of the job files: the system's file dialogs for a job
// ("Macro File (*.cfg)"), the status panel, the driver images, the
// hourglass and the Auto dialog a job at start-up runs.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "programmer/ui/core/auto/job_commands.h"
#include "programmer/ui/qt/wait_cursor.h"

namespace zolvek {

class QtJobHost final : public JobCommandHost {
public:
  // owner: the parent of the dialogs. panel: the status panel's fields
  // (null: none); runAuto: opens the Auto dialog of a procedure.
  QtJobHost(QWidget* owner, StatusPanelSink* panel, const DriverImageSource& images,
            std::function<void(AutoProcedure)> runAuto);

  std::optional<std::string> AskJobPath(bool save) override;
  StatusPanelSink* Panel() override { return panel_; }
  const DriverImageSource& DriverImages() override { return images_; }
  void RunAutoBox(AutoProcedure procedure) override;
  void SetBusyCursor(bool busy) override;

private:
  QPointer<QWidget> owner_;
  StatusPanelSink* panel_;
  const DriverImageSource& images_;
  std::function<void(AutoProcedure)> runAuto_;
  WaitCursor waitCursor_;
};

}  // namespace zolvek
