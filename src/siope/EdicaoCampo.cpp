#include "EdicaoCampo.h"

#include "Database.h"
#include "ErrorHandler.h"

#include <QSet>

namespace siope {

EdicaoCampo::EdicaoCampo(DefinicaoCampo def) : m_def(std::move(def))
{
    for (mem::FieldDef &f : m_def.campos) {
        const bool editavel = f.name.compare(m_def.campo, Qt::CaseInsensitive) == 0;
        f.readOnly = !editavel && !m_def.exibidos.contains(f.name, Qt::CaseInsensitive);
        f.inUpdate = editavel;  // only the edited field ever reaches the database
        f.required = false;
    }
    m_tabela.setFields(m_def.campos);
    m_campo = m_tabela.requireField(m_def.campo);
}

void EdicaoCampo::abre(db::Connection &conexao, const QString &sql, const QList<QPair<QString, db::Value>> &parametros)
{
    m_tabela.close();
    m_tabela.applyFilter({});
    db::Transaction tr(conexao, db::TransactionOptions::report());
    db::Query q(tr, sql);
    q.bindAll(parametros);
    q.execute();
    m_tabela.loadFromQuery(q);
    tr.commit();
    m_tabela.setOrder(m_def.ordem);
}

QString EdicaoCampo::valor(int linha) const
{
    const db::Value &v = m_tabela.value(linha, m_campo);
    return v.isNull() ? QString() : v.toString().trimmed();
}

void EdicaoCampo::defineValor(int linha, const db::Value &v)
{
    if (v.isNull()) {
        // Found again after each write: the order may use the values written.
        const quint64 id = m_tabela.recordId(linha);
        emLote([&] {
            m_tabela.setValue(m_tabela.rowOfRecord(id), m_campo, v);
            for (const QString &e : m_def.exibidos) m_tabela.setValue(m_tabela.rowOfRecord(id), e, db::Value());
        });
        return;
    }
    m_tabela.setValue(linha, m_campo, v);
}

void EdicaoCampo::emLote(const std::function<void()> &f)
{
    const QString ordem = m_tabela.order();
    bool mexe = false;
    for (const QString &c : ordem.split(u';', Qt::SkipEmptyParts))
        mexe = mexe || c.trimmed().compare(m_def.campo, Qt::CaseInsensitive) == 0
            || m_def.exibidos.contains(c.trimmed(), Qt::CaseInsensitive);
    if (mexe) m_tabela.setOrder({});
    struct Volta {
        mem::Table &t;
        bool mexe;
        QString ordem;
        ~Volta()
        {
            if (mexe) t.setOrder(ordem);
        }
    } volta{m_tabela, mexe, ordem};
    f();
}

void EdicaoCampo::limpaTodos()
{
    emLote([&] {
        const int n = m_tabela.rowCount();
        for (int i = 0; i < n; ++i) {
            m_tabela.setValue(i, m_campo, db::Value());
            for (const QString &e : m_def.exibidos) m_tabela.setValue(i, e, db::Value());
        }
    });
}

int EdicaoCampo::defineNosQueComecamCom(const QString &campoCodigo, const QString &prefixo, const db::Value &v, bool soVazios)
{
    int alterados = 0;
    emLote([&] {
        const QString filtroAntes = m_tabela.filter();
        const bool filtradaAntes = m_tabela.isFiltered();
        m_tabela.applyFilter(mem::beginsWithFilter(campoCodigo, prefixo));
        try {
            const int n = m_tabela.rowCount();
            for (int i = 0; i < n; ++i) {
                if (soVazios && !vazio(i)) continue;
                if (valor(i) == v.toString() && !v.isNull()) continue;
                m_tabela.setValue(i, m_campo, v);
                ++alterados;
            }
        } catch (...) {
            m_tabela.setFilter(filtroAntes);
            m_tabela.setFiltered(filtradaAntes);
            throw;
        }
        m_tabela.setFilter(filtroAntes);
        m_tabela.setFiltered(filtradaAntes);
    });
    return alterados;
}

ResultadoGravacao EdicaoCampo::grava(db::Connection &conexao)
{
    ResultadoGravacao r;
    if (!m_tabela.isOpen() || m_tabela.changeCount() == 0) {
        r.gravou = true;
        return r;
    }
    const mem::ApplyResult a = m_tabela.applyUpdates(conexao, m_def.tabela, m_def.chaves);
    r.aplicadas = a.applied;
    r.falhas = a.failed;
    r.gravou = a.ok();
    if (!a.failures.isEmpty()) r.motivo = traduzFalhaGravacao(a.failures.first().message);
    return r;
}

QString traduzFalhaGravacao(const QString &mensagem)
{
    if (mensagem == u"Record not found or changed by another user")
        return QStringLiteral("Registro não encontrado: foi excluído ou alterado por outro usuário.");
    QStringList textos;
    auto junta = [&](const shell::Traducao &t) {
        for (const shell::Caixa &c : t.caixas) textos << c.texto;
        return !t.caixas.isEmpty();
    };
    if (!junta(shell::traduzErroBanco(mensagem, nullptr)) && !junta(shell::traduzErroDados(mensagem)))
        junta(shell::traduzOutroErro(mensagem));
    if (textos.isEmpty()) textos << mensagem;
    return textos.join(QStringLiteral("\r\r"));
}

QString mensagemFalhaGravacao(const ResultadoGravacao &r)
{
    return QStringLiteral("As alterações NÃO foram gravadas: %1 registro(s) recusado(s) pelo banco de dados.\r"
                          "Nada foi gravado e todas as alterações continuam pendentes.\r\rMotivo: ")
               .arg(r.falhas)
        + r.motivo;
}

}  // namespace siope
