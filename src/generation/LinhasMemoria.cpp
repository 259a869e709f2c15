#include "LinhasMemoria.h"

#include "Database.h"
#include "DespesaMemoria.h"
#include "Sql.h"

#include <QHash>

#include <chrono>
#include <future>

namespace generation {

namespace {

// The deduction sums of the current year's revenue rows, added in one pass over
// the period's deduction postings instead of one subquery per group: each sum
// adds its postings in the same order and becomes COALESCE(SUM, 0) * -1.
void poeDeducoesRealizadas(db::Connection &c, mem::Table &r, const QList<QPair<QString, db::Value>> &parametros)
{
    struct Soma {
        double valor = 0;
        bool algum = false;
    };
    QHash<QPair<qint64, qint64>, Soma> somas;
    const int fichaReceita = r.requireField(QStringLiteral("FICHA_RECEITA"));
    const int fichaDeducao = r.requireField(QStringLiteral("FICHA_DEDUCAO"));
    const int realizado = r.requireField(QStringLiteral("REALIZADO_ANTERIOR"));
    for (int i = 0; i < r.rowCount(); ++i) {
        const db::Value a = r.value(i, fichaReceita);
        if (!a.isNull()) somas.insert({a.toInt64(), r.value(i, fichaDeducao).toInt64()}, Soma{});
    }
    if (somas.isEmpty()) return;
    {
        db::Transaction tr(c, db::TransactionOptions::report());
        db::Query q(tr, sqlDeducoesRealizadas());
        q.bindAll(parametros);
        q.execute();
        while (q.next()) {
            const auto s = somas.find({q.value(0).toInt64(), q.value(1).toInt64()});
            if (s == somas.end()) continue;
            s->valor += q.value(2).toDouble();
            s->algum = true;
        }
        q.close();
        tr.commit();
    }
    for (int i = 0; i < r.rowCount(); ++i) {
        const db::Value a = r.value(i, fichaReceita);
        if (a.isNull()) continue;
        const Soma s = somas.value({a.toInt64(), r.value(i, fichaDeducao).toInt64()});
        r.setValue(i, realizado, db::Value((s.algum ? s.valor : 0.0) * -1.0));
    }
}

}  // namespace

std::unique_ptr<mem::Table> tabelaDaConsulta(db::Connection &c, const QString &sql,
                                             const QList<QPair<QString, db::Value>> &parametros)
{
    db::Transaction tr(c, db::TransactionOptions::report());
    db::Query q(tr, sql);
    q.bindAll(parametros);
    q.execute();
    auto t = std::make_unique<mem::Table>();
    t->loadFromQuery(q);
    q.close();
    tr.commit();
    return t;
}

// The current year's expense lines read on a connection of their own in another
// thread. A reading nobody asked for (the run stopped before its expenses) is
// cancelled and waited for, so that no thread outlives the run.
struct LinhasMemoria::Antecipacao {
    std::shared_ptr<db::Connection> conexao;
    std::future<std::unique_ptr<DespesaMemoria>> linhas;

    ~Antecipacao()
    {
        if (!linhas.valid()) return;
        // A cancel between two of the reading's statements finds none running: again
        // until it ends.
        do conexao->cancel();
        while (linhas.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
        try {
            linhas.get();
        } catch (...) {
            // Cancelled, or failed on its own: nobody needs these lines.
        }
    }
};

namespace {

std::optional<qint64> soEntidade(const ContextoLinhas &c)
{
    if (c.entidade.isEmpty()) return std::nullopt;
    return c.entidade.toLongLong();
}

}  // namespace

LinhasMemoria::LinhasMemoria(ContextoLinhas contexto) : m_contexto(std::move(contexto))
{
    if (!m_contexto.conexaoParalela) return;
    auto a = std::make_unique<Antecipacao>();
    try {
        a->conexao = m_contexto.conexaoParalela();
        a->linhas = std::async(std::launch::async,
                               [c = a->conexao, inicio = ContextoLinhas::dataSql(m_contexto.inicio),
                                fim = ContextoLinhas::dataSql(m_contexto.fim), entidade = soEntidade(m_contexto)] {
                                   auto m = std::make_unique<DespesaMemoria>(*c, inicio, fim, entidade);
                                   c->close();
                                   return m;
                               });
    } catch (const std::exception &) {
        // No second attachment (a server at its limit, say) or no thread: read in turn.
        return;
    }
    m_antecipada = std::move(a);
}

LinhasMemoria::~LinhasMemoria() = default;

std::unique_ptr<mem::Table> LinhasMemoria::receita(bool seguinte)
{
    db::Connection &c = m_contexto.conexao(seguinte);
    const QString &ent = m_contexto.entidade;
    const QList<QPair<QString, db::Value>> parametros = {{"DATAINI", ContextoLinhas::data(m_contexto.inicio)},
                                                         {"DATAFIM", ContextoLinhas::data(m_contexto.fim)}};
    auto r = tabelaDaConsulta(
        c, sqlReceita(m_contexto.filtroContas, seguinte, !ent.isEmpty()),
        ent.isEmpty()
            ? parametros
            : parametros + QList<QPair<QString, db::Value>>{{QStringLiteral("EMPRESA"), db::Value(ent.toLongLong())}});
    if (!seguinte) poeDeducoesRealizadas(c, *r, parametros);
    return r;
}

std::unique_ptr<mem::Table> LinhasMemoria::despesa(const SelecaoDespesa &s)
{
    // The lookup of one account reads the next year's database.
    return memoria(s.conta.has_value()).seleciona(s);
}

DespesaMemoria &LinhasMemoria::memoria(bool seguinte)
{
    auto &m = seguinte ? m_seguinte : m_atual;
    if (!m && !seguinte && m_antecipada) {
        // The reading's failure surfaces here, where reading in turn would have failed.
        const std::unique_ptr<Antecipacao> a = std::move(m_antecipada);
        m = a->linhas.get();
    }
    if (!m)
        m = std::make_unique<DespesaMemoria>(m_contexto.conexao(seguinte), ContextoLinhas::dataSql(m_contexto.inicio),
                                             ContextoLinhas::dataSql(m_contexto.fim), soEntidade(m_contexto));
    return *m;
}

}  // namespace generation
