#pragma once

// Where a run's revenue and expense rows come from. The generator asks for them
// here and does the rest (sums, sheets, CSV) itself. The product reads them with
// LinhasMemoria; the statements as first written, one by one on the server, are
// the reference (src/generation/referencia), linked only by the tests and the
// benchmarks, which put it in through TdmGeradorBimestral::defineOrigem and compare
// the two files byte for byte.

#include "Table.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace generation {

struct SelecaoDespesa;

// What every query of one run shares.
struct ContextoLinhas {
    QString inicio, fim;   // the period, "dd/MM/yyyy"
    QString entidade;      // a whole number already checked, or empty (consolidated)
    QString filtroContas;  // the state's revenue filter (RETORNA_FILTROCONTAS_RE)
    // The current year's database, or the next year's (opened on demand; may throw
    // shell::OperacaoCancelada when it is missing).
    std::function<db::Connection &(bool seguinte)> conexao;
    // A second attachment to the current year's database. When given, the expense
    // lines of that year are read on it in another thread while the revenue runs
    // (the run asks for both); empty: everything is read in turn.
    std::function<std::unique_ptr<db::Connection>()> conexaoParalela;

    // The period as the statements take it: a date to bind, or "dd.mm.yyyy" text.
    static QDate data(const QString &dma) { return QDate::fromString(dma, QStringLiteral("dd/MM/yyyy")); }
    static QString dataSql(const QString &dma) { return QString(dma).replace(u'/', u'.'); }
};

class OrigemLinhas {
public:
    virtual ~OrigemLinhas() = default;

    // The revenue rows of one year, sorted by account: EMPRESANOME, CODRE,
    // DESCRICAO, ORCADA_INICIAL_ANTERIOR, REALIZADO_ANTERIOR (and possibly more).
    // The current year's two halves are joined by UNION ALL, the next year's by UNION.
    virtual std::unique_ptr<mem::Table> receita(bool seguinte) = 0;

    // The rows of one expense builder statement (the current year's database; the
    // next year's for the lookup of one account).
    virtual std::unique_ptr<mem::Table> despesa(const SelecaoDespesa &s) = 0;
};

// Makes the origin of one run.
using FabricaOrigem = std::function<std::unique_ptr<OrigemLinhas>(const ContextoLinhas &)>;

// Runs a statement in a read-only transaction of its own and returns its rows.
std::unique_ptr<mem::Table> tabelaDaConsulta(db::Connection &c, const QString &sql,
                                             const QList<QPair<QString, db::Value>> &parametros = {});

}  // namespace generation
