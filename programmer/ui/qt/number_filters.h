// The number fields' character filters as validators: a field refuses any
// character its filter does not pass. They are installed once on a field,
// for its whole life: a field without the focus takes no typing, so this
// is the same to the user as a filter that follows the focus. Pasted text
// goes through the same filter: a paste holding any other character is
// refused whole, where an unfiltered paste would read as a wrong number.
#pragma once

#include <QValidator>

#include "programmer/ui/core/number_filters.h"

class QLineEdit;

namespace zolvek {

class NumberFilterValidator final : public QValidator {
  Q_OBJECT

public:
  NumberFilterValidator(NumberFilter filter, QObject* parent);
  State validate(QString& input, int& pos) const override;
  NumberFilter Filter() const { return filter_; }

private:
  NumberFilter filter_;
};

// Installs the filter on the field (the field owns it).
void InstallNumberFilter(QLineEdit* field, NumberFilter filter);
inline void InstallHexFilter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Hex); }
inline void InstallDecFilter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Decimal); }
inline void InstallDigit8Filter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Digit8); }

}  // namespace zolvek
