#pragma once

// How the PCASP engine reads the databases: a query text in, a table of rows out.

#include "Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace pcasp {

// The rows of one query, detached from any connection.
struct Tabela {
    QStringList colunas;
    std::vector<std::vector<db::Value>> linhas;

    bool vazia() const { return linhas.empty(); }
    int indice(const QString &coluna) const;  // -1 when absent (names compared case-insensitively)
    // A NULL value for an unknown column or a row out of range.
    db::Value valor(std::size_t linha, const QString &coluna) const;
    db::Value valor(std::size_t linha, int coluna) const;
};

// Runs a statement in a read-only transaction of its own and returns its rows.
Tabela consulta(db::Connection &conn, const QString &sql, const QList<QPair<QString, db::Value>> &params = {});

class IPCASPDataAccess {
public:
    virtual ~IPCASPDataAccess() = default;
    // The query run on the PCASP database, which is connected only while it runs.
    virtual Tabela ConsultaPCASP(const QString &sql) = 0;
    // The query run on the current-year database.
    virtual Tabela ConsultaBase(const QString &sql) = 0;
};

}  // namespace pcasp
