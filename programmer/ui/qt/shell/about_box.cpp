/*
 * Builds the about box from texts read before it opens. The program icon sits at the top left
 * beside a column holding the model line, a fixed bold line, and the program, firmware and driver
 * lines. A single OK button accepts the dialog.
 */
#include "programmer/ui/qt/shell/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "programmer/ui/core/shell_texts.h"
#include "programmer/ui/qt/shell/tool_bitmaps.h"

namespace zolvek {

AboutBox::AboutBox(const AboutTexts& texts, QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  setWindowTitle(text::kAboutTitle);
  // Each text item is a label named ctl<id>, so its id picks it out.
  auto item = [this](int id, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setObjectName(QString("ctl%1").arg(id));
    return label;
  };
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon());
  auto* fixed = new QLabel(text::kAboutFixedLine, this);
  QFont bold = fixed->font();
  bold.setBold(true);
  // Only the fixed line is bold. The copied font keeps the label's family and size.
  fixed->setFont(bold);

  auto* lines = new QVBoxLayout;
  lines->addWidget(item(about::Model, texts.model));
  lines->addWidget(fixed);
  lines->addWidget(item(about::Program, texts.program));
  lines->addWidget(item(about::Firmware, texts.firmware));
  lines->addWidget(item(about::Driver, texts.driver));
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(lines);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ctl1");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace zolvek
