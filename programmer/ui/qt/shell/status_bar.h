// The main window's status bar (ctl1302, with a size grip) and its three
// parts: 0 the activity and help text, taking the free width; 1 holds no
// text, the progress bar sits in it; 2 the percentage.
#pragma once

#include <QStatusBar>

class QLabel;

namespace zolvek {

class StatusBar final : public QStatusBar {
  Q_OBJECT

public:
  explicit StatusBar(QWidget* parent = nullptr);

  // A part's text; empty for part 1 and for a part that does not exist.
  QString Text(int part) const;
  // The bar's parts 0 and 2 only; anything else is dropped.
  void SetText(int part, const QString& text);
  // The free part (1), for the progress bar.
  QWidget* FreePart() const { return free_; }

private:
  QLabel* activity_ = nullptr;
  QWidget* free_ = nullptr;
  QLabel* percentage_ = nullptr;
};

}  // namespace zolvek
