#pragma once

// The header texts and signatures printed under the comparative reports: the
// entity's name, address and tax number; the holders of each office by term,
// entity and client record; the expense authorizer by value band, term, local
// code, entity and client record; the per-entity signature table kept in the XML
// store. Every value reaches the statements as a bound parameter.

#include "DataAccess.h"
#include "Table.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace db {
class Connection;
}

namespace comparativos {

class Assinaturas {
public:
    explicit Assinaturas(db::Connection &conn) : m_conn(conn) {}

    // campo: "NOME", "ENDERECO" or "CNPJ". The entity's own texts when its MNOME is
    // "T"; the client's otherwise (entity 0, unknown entity, consolidated report).
    QString Retorna_Entidade(const QString &campo, int entidade);

    // cargo: "AUTORIDADE", "CONTADOR", "TESOUREIRO", "FINANCAS", "ADMIN1".."ADMIN3";
    // campo: "NOME", "CARGO" or "CPF". data: "dd/mm/yyyy" or blank; a text that is
    // not a date counts as blank. Entity 0 is the client's own entity.
    QString Retorna_Cargo(const QString &cargo, const QString &campo, int entidade, const QString &data,
                          const QString &codlo);

    QString Retorna_Autorizador(const QString &campo, const QString &data, const QString &codlo, int entidade,
                                double valor, const QString &tipoOperacao);

    // Fills the one row of `cds` through whichever officials' fields it defines.
    // `empresa` must be a whole number (ErroConversao otherwise).
    void Cargos_Entidades(const QString &empresa, const QString &data, const QString &codlo, double valor,
                          mem::Table &cds);

    // The signature table, loaded from the store (an empty one when the store has
    // none) and filtered to the entity. `pastaDados` is the data folder, where a
    // disk file of the table is imported from. False for a blank entity.
    bool VerificaAssinatura(const QString &codEmp, const QString &pastaDados);
    mem::Table CdsAssinatura{QStringLiteral("CdsAssinatura")};

    // The officials' table of the revenue report (all the fields).
    static void defineCdsCargos(mem::Table &cds);
    static void defineCdsAssinatura(mem::Table &cds);

private:
    // While the officials' table is filled, each field asks again for the same rows
    // (the entity, the client record, the office's term): a statement with the same
    // values runs once. Elsewhere every call reads afresh.
    pcasp::Tabela consulta(const QString &sql, const QList<QPair<QString, db::Value>> &params = {});

    db::Connection &m_conn;
    QHash<QString, pcasp::Tabela> *m_lidas = nullptr;
};

}  // namespace comparativos
