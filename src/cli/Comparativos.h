#pragma once

#include <QStringList>

class QGuiApplication;

namespace cli {

// siope-cli despesa|receita: the comparative reports to PDF (and spreadsheet/CSV).
int comparativoDespesa(const QStringList &args);
int comparativoReceita(const QStringList &args);

}  // namespace cli
