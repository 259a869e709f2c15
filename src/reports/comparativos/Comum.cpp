#include "Comum.h"

#include "Assinaturas.h"
#include "DataAccess.h"
#include "Database.h"
#include "MemError.h"
#include "Session.h"

namespace comparativos {

std::optional<Recusa> verificaPermissao(shell::Tdm &dm, Escopo escopo, const QString &entidade, const QString &grupo)
{
    Recusa r;
    r.titulo = kTituloSemPermissao;
    if (escopo == Escopo::Consolidado) {
        if (!dm.permissaoConsolidado()) {
            r.texto = QStringLiteral("O Usuário não tem permissão de acesso a todas as unidades!");
            return r;
        }
    } else if (escopo == Escopo::Entidade && !entidade.trimmed().isEmpty()) {
        if (!dm.entidadesPermitidas().contains(entidade.trimmed())) {
            r.texto = QStringLiteral("O Usuário não tem permissão de acesso à entidade ") + entidade.trimmed() + u'!';
            return r;
        }
    } else if (escopo == Escopo::Grupo && !grupo.trimmed().isEmpty()) {
        if (!dm.grupoEntPermitidas().contains(grupo.trimmed())) {
            r.texto = QStringLiteral("O Usuário não tem permissão de acesso a uma ou mais entidades do grupo ") + grupo.trimmed() + u'!';
            return r;
        }
    }
    return std::nullopt;
}

std::optional<Recusa> verificaDatas(const QString &de, const QString &ate, QDate &inicio, QDate &fim)
{
    auto vazia = [](const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == u"/  /"; };
    auto le = [](const QString &t) { return QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy")); };
    if (vazia(de)) return Recusa{kMsgDataInicial, QStringLiteral("Atenção"), shell::Icone::Aviso, QStringLiteral("DATAINICIAL")};
    inicio = le(de);
    if (!inicio.isValid())
        return Recusa{QStringLiteral("Data inicial inválida: ") + de.trimmed(), QStringLiteral("Atenção"), shell::Icone::Aviso,
                      QStringLiteral("DATAINICIAL")};
    if (vazia(ate)) return Recusa{kMsgDataFinal, QStringLiteral("Atenção"), shell::Icone::Aviso, QStringLiteral("DATAFINAL")};
    fim = le(ate);
    if (!fim.isValid())
        return Recusa{QStringLiteral("Data final inválida: ") + ate.trimmed(), QStringLiteral("Atenção"), shell::Icone::Aviso,
                      QStringLiteral("DATAFINAL")};
    // A period that ends before it starts would print a report of zeros.
    if (inicio > fim) return Recusa{kMsgDatasInvertidas, QStringLiteral("Atenção"), shell::Icone::Aviso, QStringLiteral("DATAINICIAL")};
    return std::nullopt;
}

std::optional<Recusa> condicaoEscopo(shell::Tdm &dm, shell::IUserInterface &ui, Escopo escopo, const QString &entidade,
                                     const QString &grupo, const QString &coluna, Condicoes &c, bool &temCondicao)
{
    temCondicao = false;
    if (escopo == Escopo::Entidade) {
        if (entidade.trimmed().isEmpty()) return Recusa{kMsgEmpresaObrigatoria, QStringLiteral("Atenção"), shell::Icone::Aviso, QStringLiteral("editempresa")};
        int n = 0;
        if (!numeroValido(entidade, &n))
            return Recusa{QStringLiteral("O Usuário não tem permissão de acesso à entidade ") + entidade.trimmed() + u'!',
                          kTituloSemPermissao, shell::Icone::Aviso, QStringLiteral("editempresa")};
        c.adiciona(coluna + QStringLiteral("=") + c.parametro(QStringLiteral("EMPRESA"), n));
        temCondicao = true;
    } else if (escopo == Escopo::Grupo && !grupo.trimmed().isEmpty()) {
        int g = 0;
        if (!numeroValido(grupo, &g))
            return Recusa{QStringLiteral("O Usuário não tem permissão de acesso a uma ou mais entidades do grupo ") + grupo.trimmed() + u'!',
                          kTituloSemPermissao, shell::Icone::Aviso, QStringLiteral("edgrupo")};
        // The group's entities come from an INTEGER column: numbers only.
        const QString prefixo = coluna.left(coluna.lastIndexOf(u'.') + 1);
        const QString f = dm.FiltroGrupoEntidades(prefixo, QString::number(g));
        if (f.isEmpty()) {
            ui.mensagem(kMsgGrupoVazio, QStringLiteral("Atenção"), shell::Icone::Informacao, shell::Botao::Ok);
        } else {
            c.adiciona(f);
            temCondicao = true;
        }
    }
    return std::nullopt;
}

Cabecalho leCabecalho(db::Connection &conn, int entidadeCabecalho, const QString &assinatura, const QString &pastaDados)
{
    Cabecalho c;
    const pcasp::Tabela cli = pcasp::consulta(conn, QStringLiteral("SELECT MEXER, RODAPE FROM CADCLI"));
    c.exercicio = cli.valor(0, QStringLiteral("MEXER")).toString();
    c.rodape = cli.valor(0, QStringLiteral("RODAPE")).toString();
    const pcasp::Tabela logo = pcasp::consulta(conn, QStringLiteral("select * from logo"));
    c.logo = logo.valor(0, QStringLiteral("LOGO")).toBytes();
    c.mostraLogo = logo.valor(0, QStringLiteral("MOSTRA")).toString() == u"S" && !c.logo.isEmpty();
    Assinaturas a(conn);
    c.nomeEntidade = a.Retorna_Entidade(QStringLiteral("NOME"), entidadeCabecalho);
    c.enderecoEntidade = a.Retorna_Entidade(QStringLiteral("ENDERECO"), entidadeCabecalho);
    c.cnpjEntidade = a.Retorna_Entidade(QStringLiteral("CNPJ"), entidadeCabecalho);
    if (a.VerificaAssinatura(assinatura, pastaDados) && a.CdsAssinatura.rowCount() > 0) {
        const mem::Table &t = a.CdsAssinatura;
        auto lado = [&](const QString &l) {
            LadoAssinatura s;
            s.faz = t.value(0, QStringLiteral("FAZ_") + l).toBool();
            s.nome = t.text(0, QStringLiteral("NOME_") + l);
            s.cargo = t.text(0, QStringLiteral("CARGO_") + l);
            s.cpf = t.text(0, QStringLiteral("CPF_") + l);
            return s;
        };
        c.esquerda = lado(QStringLiteral("ESQUERDA"));
        c.centro = lado(QStringLiteral("CENTRO"));
        c.direita = lado(QStringLiteral("DIREITA"));
    }
    return c;
}

void aplicaCabecalho(rep::Report &r, const Cabecalho &c, const QString &rotuloGrupo)
{
    auto poe = [&](const QString &item, const QString &texto) {
        if (rep::Item *i = r.findItem(item)) i->text = texto;
    };
    poe(QStringLiteral("TIT"), c.titulo);
    poe(QStringLiteral("PERI"), c.periodo);
    poe(QStringLiteral("EXERCICIO"), c.exercicio);
    poe(QStringLiteral("RODAPE"), c.rodape);
    poe(QStringLiteral("NOME_ENTIDADE"), c.nomeEntidade);
    poe(QStringLiteral("ENDERECO_ENTIDADE"), c.enderecoEntidade);
    poe(QStringLiteral("CNPJ_ENTIDADE"), c.cnpjEntidade);
    if (rep::Item *i = r.findItem(rotuloGrupo)) {
        i->text = c.grupo;
        i->visible = !c.grupo.isEmpty();
    }
    if (rep::Item *i = r.findItem(QStringLiteral("LBLCONC"))) i->visible = c.consolidado;
    if (rep::Item *i = r.findItem(QStringLiteral("LOGO"))) i->visible = c.mostraLogo;
    const std::pair<QString, const LadoAssinatura *> lados[] = {
        {QStringLiteral("ESQUERDA"), &c.esquerda}, {QStringLiteral("CENTRO"), &c.centro}, {QStringLiteral("DIREITA"), &c.direita}};
    for (const auto &[l, s] : lados) {
        for (const QString &p : {QStringLiteral("LINHA_"), QStringLiteral("NOME_"), QStringLiteral("CARGO_"), QStringLiteral("CPF_")})
            if (rep::Item *i = r.findItem(p + l)) i->visible = s->faz;
        poe(QStringLiteral("NOME_") + l, s->nome);
        poe(QStringLiteral("CARGO_") + l, s->cargo);
        poe(QStringLiteral("CPF_") + l, s->cpf.isEmpty() ? QString() : QStringLiteral("CPF: ") + s->cpf);
    }
}

void LayoutEmbutido::AbrirGerenciadorLayout(const QString &, const QString &, rep::Report &, const rep::DataSource *)
{
    m_ui.mensagem(kMsgGerenciadorIndisponivel, QStringLiteral("Layout"), shell::Icone::Informacao, shell::Botao::Ok);
}

void limpaCamposAusentes(rep::Report &r, const mem::Table &dados)
{
    for (rep::Band *b : r.bands())
        for (rep::Item &i : b->items)
            if ((i.kind == rep::ItemKind::Memo || i.kind == rep::ItemKind::Field) && !i.field.isEmpty()
                && dados.fieldIndex(i.field) < 0)
                i.field.clear();
}

int colunaDoResultado(const db::Query &q, const char *nome)
{
    const int i = q.columnIndex(QString::fromLatin1(nome));
    if (i < 0) throw mem::Error(mem::Error::Kind::DataSet, QStringLiteral("query2: Field '%1' not found").arg(QString::fromLatin1(nome)));
    return i;
}

}  // namespace comparativos
