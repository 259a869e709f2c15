#include "DespesaMemoria.h"

#include "Database.h"
#include "Win1252.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace generation {

struct DespesaMemoria::Linha {
    db::Value ficha, catec, subfuncao, funcao, extra, empresa, siopeId, fonteStn, tipo, tipoZelt, nome, conta, campo;
    db::Value dotac, altdo, empatual, liqatual, pagoatual;
};

namespace {

// Three-valued logic of SQL conditions: a NULL operand makes the result unknown.
enum class Tri { Falso, Verdadeiro, Desconhecido };

Tri nao(Tri t) { return t == Tri::Desconhecido ? t : (t == Tri::Verdadeiro ? Tri::Falso : Tri::Verdadeiro); }
Tri ou(Tri a, Tri b)
{
    if (a == Tri::Verdadeiro || b == Tri::Verdadeiro) return Tri::Verdadeiro;
    if (a == Tri::Desconhecido || b == Tri::Desconhecido) return Tri::Desconhecido;
    return Tri::Falso;
}

// Text comparison as the server makes it for these columns: trailing blanks ignored.
QString semBrancosFinais(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

Tri igual(const db::Value &v, const QString &texto)
{
    if (v.isNull()) return Tri::Desconhecido;
    return semBrancosFinais(v.toString()) == semBrancosFinais(texto) ? Tri::Verdadeiro : Tri::Falso;
}

Tri like(const db::Value &v, const QString &padrao)
{
    if (v.isNull()) return Tri::Desconhecido;
    return likeSql(v.toString(), padrao) ? Tri::Verdadeiro : Tri::Falso;
}

Tri algum(const db::Value &v, std::initializer_list<const char *> padroes)
{
    if (v.isNull()) return Tri::Desconhecido;
    Tri r = Tri::Falso;
    for (const char *p : padroes) r = ou(r, like(v, QString::fromLatin1(p)));
    return r;
}

Tri proprio(const db::Value &f) { return algum(f, {"_.001.0000%", "_.111.0000%"}); }
Tri fundebFO(const db::Value &f) { return algum(f, {"_.113%", "_.115%", "_.116.0040%", "_.117.0040%"}); }
Tri fundebFM(const db::Value &f) { return algum(f, {"_.112%", "_.114%", "_.116.0060%", "_.117.0060%"}); }
Tri salario(const db::Value &f) { return like(f, QStringLiteral("_.120.0000")); }

QSet<QString> listaCitada(const QString &lista)
{
    QSet<QString> r;
    for (QString item : lista.split(u',', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.startsWith(u'\'') && item.endsWith(u'\'') && item.size() >= 2) item = item.mid(1, item.size() - 2);
        r.insert(semBrancosFinais(item));
    }
    return r;
}

Tri emLista(const db::Value &v, const QSet<QString> &lista)
{
    if (v.isNull()) return Tri::Desconhecido;
    return lista.contains(semBrancosFinais(v.toString())) ? Tri::Verdadeiro : Tri::Falso;
}

// ORDER BY on text: NULLs first, then the WIN1252 bytes, the shorter text compared
// as if padded with blanks (the server's rule for CHAR and VARCHAR).
int comparaTexto(const db::Value &a, const db::Value &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const QByteArray x = db::toWin1252(a.toString());
    const QByteArray y = db::toWin1252(b.toString());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : ' ');
        const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : ' ');
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
}

int comparaInteiro(const db::Value &a, const db::Value &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const qint64 x = a.toInt64(), y = b.toInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// GROUP BY key of a column: texts equal but for trailing blanks are one group.
QString chave(const db::Value &v) { return v.isNull() ? QStringLiteral("\x01NULL") : semBrancosFinais(v.toString()); }

}  // namespace

bool likeSql(const QString &texto, const QString &padrao)
{
    // Iterative match with backtracking on the last "%".
    qsizetype t = 0, p = 0, estrela = -1, marca = 0;
    while (t < texto.size()) {
        if (p < padrao.size() && (padrao[p] == u'_' || padrao[p] == texto[t])) {
            ++t;
            ++p;
        } else if (p < padrao.size() && padrao[p] == u'%') {
            estrela = p++;
            marca = t;
        } else if (estrela >= 0) {
            p = estrela + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    while (p < padrao.size() && padrao[p] == u'%') ++p;
    return p == padrao.size();
}

DespesaMemoria::DespesaMemoria(db::Connection &c, const QString &dtIni, const QString &dtFim)
{
    db::Transaction tr(c, db::TransactionOptions::report());
    db::Query q(tr, QStringLiteral(
                        "SELECT A.FICHA, D.CATEC, D.SUBFUNCAO, D.FUNCAO, D.EXTRA, D.EMPRESA, D.SIOPE_ID, D.FONTE_STN, "
                        "D.TIPO, D.TIPO_ZELT, C.NOME, C.CONTA_SIOPE, M.CAMPO_PLANILHA, A.DOTAC, A.ALTDO, A.EMPATUAL, "
                        "A.LIQATUAL, A.PAGOATUAL FROM DESPESA_NIVEL('")
                        + dtIni + QStringLiteral("','") + dtFim
                        + QStringLiteral("') as A INNER JOIN DESDIS AS D on D.FICHA = A.FICHA INNER JOIN TABCATEC AS C "
                                         "on C.CATEC = A.CATEC LEFT JOIN SIOPE_TIPO M ON M.SIOPE_ID = D.SIOPE_ID"));
    q.execute();
    while (q.next()) {
        const auto &r = q.row();
        m_linhas.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14],
                            r[15], r[16], r[17]});
    }
    tr.commit();
}

DespesaMemoria::~DespesaMemoria() = default;

int DespesaMemoria::linhas() const { return int(m_linhas.size()); }

std::unique_ptr<mem::Table> DespesaMemoria::seleciona(const SelecaoDespesa &s) const
{
    using F = SelecaoDespesa::Fontes;
    const QSet<QString> tipos = listaCitada(s.listaTipos);
    const QSet<QString> subfuncoes = s.lista ? listaCitada(s.subfuncao) : QSet<QString>{semBrancosFinais(s.subfuncao)};
    const qint64 entidade = s.entidade.isEmpty() ? 0 : s.entidade.toLongLong();

    struct Grupo {
        const Linha *primeira;
        db::Value coluna7;
        double dotac = 0, altdo = 0, emp = 0, liq = 0, pag = 0;
        bool temDotac = false, temAltdo = false, temEmp = false, temLiq = false, temPag = false;
    };
    std::map<std::tuple<QString, QString, QString, QString, QString, QString, QString, QString>, Grupo> grupos;
    auto acumula = [](double &total, bool &tem, const db::Value &v) {
        if (v.isNull()) return;
        total += v.toDouble();
        tem = true;
    };

    for (const Linha &l : m_linhas) {
        if (igual(l.extra, QStringLiteral("N")) != Tri::Verdadeiro) continue;
        if (igual(l.funcao, s.funcao) != Tri::Verdadeiro) continue;
        if (s.conta && igual(l.conta, *s.conta) != Tri::Verdadeiro) continue;
        if (!s.listaTipos.isEmpty() && emLista(l.tipoZelt, tipos) != Tri::Verdadeiro) continue;
        if (emLista(l.subfuncao, subfuncoes) != Tri::Verdadeiro) continue;
        if (!s.entidade.isEmpty() && (l.empresa.isNull() || l.empresa.toInt64() != entidade)) continue;
        Tri fonte = Tri::Verdadeiro;
        switch (s.fontes) {
        case F::Proprio: fonte = proprio(l.fonteStn); break;
        case F::Fundeb: fonte = ou(fundebFO(l.fonteStn), fundebFM(l.fonteStn)); break;
        case F::Salario: fonte = salario(l.fonteStn); break;
        case F::SoFO: fonte = fundebFO(l.fonteStn); break;
        case F::SoFM: fonte = fundebFM(l.fonteStn); break;
        case F::Vinculada: {
            const Tri partes[] = {nao(proprio(l.fonteStn)), nao(fundebFO(l.fonteStn)), nao(fundebFM(l.fonteStn)),
                                  nao(salario(l.fonteStn))};
            for (Tri t : partes)
                if (t != Tri::Verdadeiro) fonte = t == Tri::Falso ? Tri::Falso : (fonte == Tri::Falso ? fonte : t);
            break;
        }
        }
        if (fonte != Tri::Verdadeiro) continue;

        const db::Value &c7 = s.coluna7 == SelecaoDespesa::Coluna7::FonteStn ? l.fonteStn
                              : s.coluna7 == SelecaoDespesa::Coluna7::Tipo   ? l.tipo
                                                                             : l.tipoZelt;
        const auto k = std::make_tuple(chave(l.ficha), chave(l.catec), chave(l.subfuncao), chave(l.nome), chave(l.siopeId),
                                       chave(l.campo), chave(c7), chave(l.conta));
        auto it = grupos.find(k);
        if (it == grupos.end()) it = grupos.emplace(k, Grupo{&l, c7}).first;
        Grupo &g = it->second;
        acumula(g.dotac, g.temDotac, l.dotac);
        acumula(g.altdo, g.temAltdo, l.altdo);
        acumula(g.emp, g.temEmp, l.empatual);
        acumula(g.liq, g.temLiq, l.liqatual);
        acumula(g.pag, g.temPag, l.pagoatual);
    }

    std::vector<const Grupo *> ordem;
    ordem.reserve(grupos.size());
    for (const auto &g : grupos) ordem.push_back(&g.second);
    // The statements' order: subfunction and account, then line and category name
    // (see kOrdemDespesa). A group is one line, category name and account, so the
    // order is total and both paths see the same sequence.
    std::sort(ordem.begin(), ordem.end(), [](const Grupo *a, const Grupo *b) {
        const Linha &x = *a->primeira, &y = *b->primeira;
        int c = comparaTexto(x.subfuncao, y.subfuncao);
        if (c == 0) c = comparaTexto(x.conta, y.conta);
        if (c == 0) c = comparaInteiro(x.ficha, y.ficha);
        if (c == 0) c = comparaTexto(x.nome, y.nome);
        return c < 0;
    });

    const QString nome7 = s.coluna7 == SelecaoDespesa::Coluna7::FonteStn ? QStringLiteral("FONTE_STN")
                          : s.coluna7 == SelecaoDespesa::Coluna7::Tipo   ? QStringLiteral("TIPO")
                                                                         : QStringLiteral("TIPO_ZELT");
    auto t = std::make_unique<mem::Table>();
    std::vector<mem::FieldDef> campos = {
        mem::FieldDef::of("FICHA", mem::FieldType::Int32), mem::FieldDef::text("CATEC", 0),
        mem::FieldDef::text("SUBFUNCAO", 0),              mem::FieldDef::text("NOME", 0),
        mem::FieldDef::of("SIOPE_ID", mem::FieldType::Int32), mem::FieldDef::text("CAMPO_PLANILHA", 0),
        mem::FieldDef::text(nome7, 0),                    mem::FieldDef::text("CODIGO", 0),
        mem::FieldDef::of("DOT_ATUAL", mem::FieldType::Float8)};
    if (!s.soDotacao)
        for (const char *n : {"EMPENHADO", "LIQUIDADO", "PAGO"}) campos.push_back(mem::FieldDef::of(n, mem::FieldType::Float8));
    t->setFields(campos);
    t->open();
    for (const Grupo *g : ordem) {
        const Linha &l = *g->primeira;
        db::Value dot;
        if (s.soDotacao) dot = g->temDotac ? db::Value(g->dotac) : db::Value();
        else dot = (g->temDotac && g->temAltdo) ? db::Value(g->dotac + g->altdo) : db::Value();
        std::vector<db::Value> v = {l.ficha, l.catec, l.subfuncao, l.nome, l.siopeId, l.campo, g->coluna7, l.conta, dot};
        if (!s.soDotacao) {
            v.push_back(g->temEmp ? db::Value(g->emp) : db::Value());
            v.push_back(g->temLiq ? db::Value(g->liq) : db::Value());
            v.push_back(g->temPag ? db::Value(g->pag) : db::Value());
        }
        t->appendRecord(v);
    }
    t->mergeChangeLog();
    return t;
}

}  // namespace generation
