#pragma once

// The one rule for amounts, whatever shows or writes them (report screens, PDF,
// the reports' CSV and spreadsheet, the generation's CSV): a double is read as its
// decimal text of 15 significant digits (what a double holds reliably, so that
// 2818.0550000000003 and 2818.0549999999998 both read 2818.055, and a long sum's
// last-bit noise goes away), and that text is rounded half away from zero to the
// decimals shown. docs/valores.md tells the rule and its boundary cases.

#include <QString>

namespace db {

struct Arredondado {
    bool negativo = false;  // below zero after rounding (-0 and -0.004 at two decimals are not)
    QString digitos;        // the absolute value: "1234.50", at least one integer digit
};

// `casas` is bounded to 0..20. A value that is not finite reads as zero.
Arredondado arredonda(double valor, int casas);

// The amount in the Brazilian form, whatever the system's locale: "1.234,56",
// "-1.234,56", "0,00"; without thousands separators when `milhares` is false.
QString valorBr(double valor, int casas = 2, bool milhares = true);

// The double nearest to the rounded amount: what a spreadsheet cell is given, so
// that it shows the same cents as every other output.
double valorArredondado(double valor, int casas = 2);

}  // namespace db
