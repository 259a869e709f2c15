#pragma once

// The history of generated files: every successful generation keeps a copy of its
// CSV in the year's data folder, named by year, bimester, scope and time, so the
// next run finds the previous bimester's file without the user looking for it.

#include "Conferencia.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace conferencia {

// What a file covers: two files are comparable when all but the bimester agree.
struct Escopo {
    QString ano;       // four digits
    int bimestre = 0;  // 1 to 6
    QString entidade;  // digits; empty: consolidated
    bool receitas = true, despesas = true;
};

// The folder of the copies inside the year's data folder (ending with "/").
QString pastaHistorico(const QString &pastaDados);
// "SIOPE_2019_B6_CONSOLIDADO_RD_20191231-235959-000.csv", "SIOPE_2019_B2_ENTIDADE4_R_....csv".
QString nomeCopia(const Escopo &escopo, const QDateTime &quando);
// The scope a copy's name stands for; nothing for any other name.
std::optional<Escopo> escopoDoNome(const QString &nome);

// Copies kept per year, bimester and scope; older ones are removed.
inline constexpr int kCopiasPorBimestre = 12;

struct Copia {
    QString caminho;
    Escopo escopo;
};
// The latest copy of the nearest earlier bimester of the same year and scope.
std::optional<Copia> copiaAnterior(const QString &pastaDados, const Escopo &escopo);
// Writes `csv` as a new copy; returns its path, or nothing with the reason in `erro`.
std::optional<QString> guardaCopia(const QString &pastaDados, const Escopo &escopo, const QByteArray &csv,
                                   QString *erro, const QDateTime &quando = QDateTime::currentDateTime());

// The end of a successful generation: the file is kept in the history and checked
// against its layouts and the previous bimester's copy.
struct Geracao {
    QString arquivo;      // the CSV just written
    QString pastaDados;   // RetornaCaminho("D")
    QString pastaTabdef;  // RetornaCaminho("TD")
    Escopo escopo;
};
struct ResultadoGeracao {
    Resultado conferencia;
    QString copia;  // the copy kept; empty when it could not be written
};
ResultadoGeracao aposGeracao(const Geracao &g);

// The latest copy in the history with the same bytes as `csv`: the scope of a file
// generated here.
std::optional<Copia> copiaIgual(const QString &pastaDados, const QByteArray &csv);

// "6º bimestre de 2019, consolidado, receitas e despesas".
QString descreveEscopo(const Escopo &e);

// The check of a file the user picks, with the same answer as the check after the
// run that made it: unless an earlier file is given, the history's copy of the file
// tells its year, bimester and scope, and the copy of the bimester before is
// compared. A file the history does not know is checked on its own.
Resultado confereComHistorico(const QString &caminho, const QString &pastaDados, const QString &pastaTabdef,
                              const QString &anterior = QString());

}  // namespace conferencia
