#pragma once

// One editable column of a database table, edited in memory: the rows are read
// by a query into an in-memory table whose fields are all read-only but the one
// edited; the edits wait in the table's change log until a save writes them in
// one transaction, each row located by its key only. Shared by the editors that
// relate the entity's rows to SIOPE (codes of revenue, deductions and expense;
// fields of expense lines) together with their exchange files.

#include "Table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace siope {

struct DefinicaoCampo {
    QString tabela;       // the database table written
    QStringList chaves;   // the fields that locate a row (never written)
    QString campo;        // the only field written
    std::vector<mem::FieldDef> campos;  // the table's fields, as the query names them
    QString ordem;        // initial order of the in-memory table ("" = the query's)
    // Display values that follow the edited field: set in memory with it (emptied
    // when it is emptied), never written.
    QStringList exibidos;
};

struct ResultadoGravacao {
    bool gravou = false;  // committed, or there was nothing to write
    int aplicadas = 0;    // rows written (rolled back again when any failed)
    int falhas = 0;       // rows the database refused or no longer has
    QString motivo;       // the user's text for the first refusal (translated)
};

class EdicaoCampo {
public:
    explicit EdicaoCampo(DefinicaoCampo def);
    virtual ~EdicaoCampo() = default;
    EdicaoCampo(const EdicaoCampo &) = delete;
    EdicaoCampo &operator=(const EdicaoCampo &) = delete;

    const DefinicaoCampo &definicao() const { return m_def; }
    mem::Table &tabela() { return m_tabela; }
    const mem::Table &tabela() const { return m_tabela; }
    int indiceCampo() const { return m_campo; }

    // Reads the rows; any pending change is dropped. `parametros` are bound.
    void abre(db::Connection &conexao, const QString &sql, const QList<QPair<QString, db::Value>> &parametros = {});
    bool aberta() const { return m_tabela.isOpen(); }
    void fecha() { m_tabela.close(); }

    int pendentes() const { return m_tabela.isOpen() ? m_tabela.changeCount() : 0; }
    bool temPendencias() const { return pendentes() > 0; }

    // The edited value of a row; "" for NULL.
    QString valor(int linha) const;
    bool vazio(int linha) const { return valor(linha).isEmpty(); }
    // Emptying the value also empties the row's display values.
    void defineValor(int linha, const db::Value &v);
    void limpa(int linha) { defineValor(linha, db::Value()); }
    void limpaTodos();

    // Gives `v` to every row whose `campoCodigo` begins with `prefixo` (compared
    // literally: quotes and wildcards in the prefix are plain characters); with
    // soVazios only to rows whose edited value is empty. Returns how many changed.
    int defineNosQueComecamCom(const QString &campoCodigo, const QString &prefixo, const db::Value &v, bool soVazios);

    // Writes every pending change in one transaction of `conexao`. When any row
    // fails everything is rolled back and every change stays pending.
    ResultadoGravacao grava(db::Connection &conexao);

    // Runs `f` with the view's order lifted when it uses the edited field or a
    // display value (so writing them never moves rows), then puts it back.
    void emLote(const std::function<void()> &f);

private:
    DefinicaoCampo m_def;
    mem::Table m_tabela;
    int m_campo = -1;
};

// The user's text for a row the database refused during a save.
QString traduzFalhaGravacao(const QString &mensagemServidor);

// The message shown when a save left failed rows.
QString mensagemFalhaGravacao(const ResultadoGravacao &r);

}  // namespace siope
