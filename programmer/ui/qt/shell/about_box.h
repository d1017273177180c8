// The about box "AboutBox" (title "About Brenno"): the program's version and
// the programmer's, read when it opens. Items are "ctl<id>".
#pragma once

#include <QDialog>

#include "programmer/ui/core/shell/about_box.h"

namespace zolvek {

class AboutBox final : public QDialog {
public:
  AboutBox(const AboutTexts& texts, QWidget* owner);
};

}  // namespace zolvek
