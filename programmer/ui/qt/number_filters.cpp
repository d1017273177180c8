/*
 * Wraps a NumberFilter as a QValidator: text is Acceptable only when every character passes,
 * otherwise Invalid, so Qt refuses that edit whole.
 */
#include "programmer/ui/qt/number_filters.h"

#include <QLineEdit>

namespace zolvek {

NumberFilterValidator::NumberFilterValidator(NumberFilter filter, QObject* parent)
    : QValidator(parent), filter_(filter) {}

// Empty text is Acceptable, so a field can be cleared; a backspace code is refused whatever the
// filter says.
QValidator::State NumberFilterValidator::validate(QString& input, int&) const {
  for (const char32_t c : input.toUcs4())
    if (c == kBackspace || !FilterPasses(filter_, c)) return Invalid;
  return Acceptable;
}

void InstallNumberFilter(QLineEdit* field, NumberFilter filter) {
  field->setValidator(new NumberFilterValidator(filter, field));
}

}  // namespace zolvek
