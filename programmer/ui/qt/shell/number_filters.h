// The number fields' character filters as validators: a field refuses any
// typed character its filter does not pass. They are installed once on a
// field, for its whole life: a field without the focus takes no typing, so
// this is the same to the user as a filter that follows the focus. Pasted
// text goes through the same filter: a paste holding any other character is
// refused whole, where an unfiltered paste would read as a wrong number.
//
// Only what an edit brings in is judged. Deleting always passes, and text
// the program puts in the field stands as it is: a field opened on another
// dialog's text (the ASCII search's, in the hexadecimal search) can still be
// edited. A typing limit, where one is given, is checked the same way: it
// stops typing, never cuts what the program shows.
#pragma once

#include <QString>
#include <QValidator>

#include "programmer/ui/core/shell/number_filters.h"

class QLineEdit;

namespace zolvek {

class NumberFilterValidator final : public QValidator {
  Q_OBJECT

public:
  // typedLimit: the most characters typing may leave in the field; 0 for
  // none of the validator's own.
  NumberFilterValidator(NumberFilter filter, QLineEdit* field, int typedLimit = 0);
  State validate(QString& input, int& pos) const override;
  NumberFilter Filter() const { return filter_; }
  void SetFilter(NumberFilter filter) { filter_ = filter; }

private:
  // Whether an edit from accepted_ to input brings in only what may be typed.
  bool EditPasses(const QString& input) const;

  QLineEdit* field_;
  NumberFilter filter_;
  int typedLimit_;
  mutable QString accepted_;  // the field's text as it last stood
};

// Installs the filter on the field (the field owns it); a field that has one
// already takes the new filter in its place.
void InstallNumberFilter(QLineEdit* field, NumberFilter filter, int typedLimit = 0);
inline void InstallHexFilter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Hex); }
inline void InstallDecFilter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Decimal); }
inline void InstallDigit8Filter(QLineEdit* field) { InstallNumberFilter(field, NumberFilter::Digit8); }

// The field shows the letters the user types or edits in upper case.
void ShowUpperCase(QLineEdit* field);

}  // namespace zolvek
