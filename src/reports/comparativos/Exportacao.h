#pragma once

// The grouped figures of a comparative report as a spreadsheet (.xlsx) and as CSV:
// one row per printed header line with its level, caption, code and name and the
// totals as numbers, then the grand total.

#include "Agrupamento.h"

#include <QString>

namespace output {
class Arquivo;
}

namespace comparativos {

// Both throw output::Falha when the file is refused or cannot be written; the
// forms with a QString write one file alone, the others one output of a batch.
void exportaXlsx(const Agrupamento &a, const QString &titulo, const QString &arquivo);
void exportaXlsx(const Agrupamento &a, const QString &titulo, output::Arquivo &arquivo);
// ";"-separated, UTF-8 with a byte-order mark, decimal comma (as the spreadsheet
// programs of the users read it); texts quoted when they hold ";", quotes or line breaks.
void exportaCsv(const Agrupamento &a, const QString &arquivo);
void exportaCsv(const Agrupamento &a, output::Arquivo &arquivo);

}  // namespace comparativos
