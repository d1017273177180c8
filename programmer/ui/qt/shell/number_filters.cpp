#include "programmer/ui/qt/shell/number_filters.h"

#include <QLineEdit>
#include <algorithm>

namespace zolvek {

NumberFilterValidator::NumberFilterValidator(NumberFilter filter, QLineEdit* field, int typedLimit)
    : QValidator(field), field_(field), filter_(filter), typedLimit_(typedLimit), accepted_(field->text()) {
  // A change that comes by no validation (an undone step) still shows here;
  // the field's text, not the signal's, since a handler of an edit may set
  // the text anew (upper case) before the edit's own signal comes.
  connect(field, &QLineEdit::textChanged, this, [this] { accepted_ = field_->text(); });
}

QValidator::State NumberFilterValidator::validate(QString& input, int&) const {
  // The program's own setText clears the field's undo history; an edit
  // (typing, a paste, a cut) leaves a step in it. Text the program puts in
  // is not judged. Either way what passes is the text from now on (views
  // set their fields with signals blocked).
  if (!field_->isUndoAvailable() || EditPasses(input)) {
    accepted_ = input;
    return Acceptable;
  }
  return Invalid;
}

bool NumberFilterValidator::EditPasses(const QString& input) const {
  // What the edit brought in: what lies between the part before it and the
  // part after it that the text had already.
  const qsizetype common = std::min(accepted_.size(), input.size());
  qsizetype head = 0;
  while (head < common && accepted_[head] == input[head]) ++head;
  qsizetype tail = 0;
  while (tail < common - head && accepted_[accepted_.size() - 1 - tail] == input[input.size() - 1 - tail]) ++tail;
  const QString inserted = input.mid(head, input.size() - head - tail);
  if (inserted.isEmpty()) return true;
  if (typedLimit_ > 0 && input.size() > typedLimit_) return false;
  for (const char32_t c : inserted.toUcs4())
    if (c == kBackspace || !FilterPasses(filter_, c)) return false;
  return true;
}

void InstallNumberFilter(QLineEdit* field, NumberFilter filter, int typedLimit) {
  if (auto* installed = field->findChild<NumberFilterValidator*>(QString(), Qt::FindDirectChildrenOnly)) {
    installed->SetFilter(filter);
    return;
  }
  field->setValidator(new NumberFilterValidator(filter, field, typedLimit));
}

void ShowUpperCase(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int at = field->cursorPosition();
    field->setText(upper);
    field->setCursorPosition(at);
  });
}

}  // namespace zolvek
