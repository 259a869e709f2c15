#pragma once

// Display formats of report fields.
//
// Numbers: up to three sections "positive;negative;zero". In a section, "0" is a
// digit always shown, "#" a digit shown when significant, "," anywhere in the
// integer part asks for thousands separators, "." marks the decimals; any other
// character is copied. A value printed with the negative section loses its sign
// (the section writes its own). The separators are the locale's, so
// "#,0.00;-#,0.00" gives 1.234,50 under pt_BR and 1,234.50 under en_US.
// Dates and times use Qt's patterns ("dd/MM/yyyy HH:mm").

#include "Value.h"

#include <QLocale>
#include <QString>

namespace rep {

QString formatNumber(double value, const QString &format, const QLocale &locale);
QString formatDecimal(const db::Decimal &value, const QString &format, const QLocale &locale);

// A value as a report shows it: numbers and dates through the format when one is
// given; NULL as empty text.
QString formatValue(const db::Value &value, const QString &format, const QLocale &locale);

}  // namespace rep
