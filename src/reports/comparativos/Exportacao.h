#pragma once

// The grouped figures of a comparative report as a spreadsheet (.xlsx) and as CSV:
// one row per printed header line with its level, caption, code and name and the
// totals as numbers, then the grand total.

#include "Agrupamento.h"

#include <QString>

namespace comparativos {

// Both throw shell::Erro when the file cannot be written.
void exportaXlsx(const Agrupamento &a, const QString &titulo, const QString &arquivo);
// ";"-separated, UTF-8 with a byte-order mark, decimal comma (as the spreadsheet
// programs of the users read it); texts quoted when they hold ";", quotes or line breaks.
void exportaCsv(const Agrupamento &a, const QString &arquivo);

}  // namespace comparativos
