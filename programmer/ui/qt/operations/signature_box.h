// "SIGNATURE_BOX": the signature dialog, a view over SignatureDialog: code
// lines 1391 to 1394, Read 1395 (the default), the two-line message field
// 1048 and check box 1028 "Enable ID check".
#pragma once

#include <array>

#include "programmer/ui/core/operations/signature_dialog.h"
#include "programmer/ui/qt/operations/operation_box.h"

class QCheckBox;
class QLabel;

namespace zolvek {

class SignatureBox final : public OperationBox {
  Q_OBJECT

public:
  SignatureBox(SignatureDialog& model, QWidget* parent = nullptr);
  QLabel* CodeLine(int i) const { return lines_[static_cast<std::size_t>(i)]; }
  QCheckBox* IdCheckBox() const { return idCheck_; }

protected:
  void Refresh() override;

private:
  SignatureDialog& signature_;
  std::array<QLabel*, SignatureDialog::kLines> lines_{};
  QCheckBox* idCheck_;
};

// F8: the dialog, modal over parent, until Close.
bool SignatureBoxProc(OperationEngine& engine, OperationDialogHost& host, QWidget* parent);

}  // namespace zolvek
