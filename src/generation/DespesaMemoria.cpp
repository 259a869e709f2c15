#include "DespesaMemoria.h"

#include "Database.h"
#include "Win1252.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>

namespace generation {

// One row of the procedure, its output values as read and, normalised once at
// loading, what the statements compare: texts without trailing blanks, the source
// conditions already evaluated, the grouping columns as small numbers.
struct DespesaMemoria::Linha {
    db::Value ficha, catec, subfuncao, nome, siopeId, campo, fonteStn, tipo, tipoZelt, conta;
    double dotac = 0, altdo = 0, emp = 0, liq = 0, pag = 0;
    bool temDotac = false, temAltdo = false, temEmp = false, temLiq = false, temPag = false;
    bool empresaNula = true;
    qint64 empresa = 0;
    std::optional<QString> tipoZeltTexto, funcaoTexto, subfuncaoTexto, contaTexto;  // without trailing blanks; none when NULL
    bool extraN = false;
    quint8 proprio = 0, fundebFO = 0, fundebFM = 0, salario = 0;  // Tri of each source condition
    std::array<int, 10> chave{};  // group key ids, in the order of enum Coluna
    // ORDER BY texts (WIN1252, trailing blanks dropped) and line number.
    QByteArray ordemSubfuncao, ordemConta, ordemNome;
    bool subfuncaoNula = true, contaNula = true, nomeNula = true, fichaNula = true;
    qint64 fichaNumero = 0;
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

namespace {

enum Coluna { cFicha, cCatec, cSubfuncao, cNome, cSiopeId, cCampo, cFonteStn, cTipo, cTipoZelt, cConta };

std::optional<QString> textoNormal(const db::Value &v)
{
    if (v.isNull()) return std::nullopt;
    return semBrancosFinais(v.toString());
}

void valor(const db::Value &v, double &total, bool &tem)
{
    tem = !v.isNull();
    total = tem ? v.toDouble() : 0.0;
}

}  // namespace

DespesaMemoria::DespesaMemoria(db::Connection &c, const QString &dtIni, const QString &dtFim,
                               std::optional<qint64> entidade)
{
    db::Transaction tr(c, db::TransactionOptions::report());
    db::Query q(tr, QStringLiteral(
                        "SELECT A.FICHA, D.CATEC, D.SUBFUNCAO, D.FUNCAO, D.EXTRA, D.EMPRESA, D.SIOPE_ID, D.FONTE_STN, "
                        "D.TIPO, D.TIPO_ZELT, C.NOME, C.CONTA_SIOPE, M.CAMPO_PLANILHA, A.DOTAC, A.ALTDO, A.EMPATUAL, "
                        "A.LIQATUAL, A.PAGOATUAL FROM DESPESA_NIVEL('")
                        + dtIni + QStringLiteral("','") + dtFim
                        + QStringLiteral("') as A INNER JOIN DESDIS AS D on D.FICHA = A.FICHA INNER JOIN TABCATEC AS C "
                                         "on C.CATEC = A.CATEC LEFT JOIN SIOPE_TIPO M ON M.SIOPE_ID = D.SIOPE_ID")
                        + (entidade ? QStringLiteral(" WHERE D.EMPRESA = :EMPRESA") : QString()));
    if (entidade) q.bind(QStringLiteral("EMPRESA"), db::Value(*entidade));
    q.execute();
    QHash<QString, int> ids;  // every grouping text, numbered once
    auto id = [&ids](const db::Value &v) {
        const QString k = chave(v);
        auto it = ids.find(k);
        if (it == ids.end()) it = ids.insert(k, int(ids.size()));
        return it.value();
    };
    auto ordem = [](const db::Value &v, QByteArray &texto, bool &nula) {
        nula = v.isNull();
        if (!nula) texto = db::toWin1252(semBrancosFinais(v.toString()));
    };
    while (q.next()) {
        const auto &r = q.row();
        Linha l;
        l.ficha = r[0];
        l.catec = r[1];
        l.subfuncao = r[2];
        l.siopeId = r[6];
        l.fonteStn = r[7];
        l.tipo = r[8];
        l.tipoZelt = r[9];
        l.nome = r[10];
        l.conta = r[11];
        l.campo = r[12];
        valor(r[13], l.dotac, l.temDotac);
        valor(r[14], l.altdo, l.temAltdo);
        valor(r[15], l.emp, l.temEmp);
        valor(r[16], l.liq, l.temLiq);
        valor(r[17], l.pag, l.temPag);
        l.extraN = igual(r[4], QStringLiteral("N")) == Tri::Verdadeiro;
        l.funcaoTexto = textoNormal(r[3]);
        l.subfuncaoTexto = textoNormal(r[2]);
        l.contaTexto = textoNormal(r[11]);
        l.tipoZeltTexto = textoNormal(r[9]);
        l.empresaNula = r[5].isNull();
        if (!l.empresaNula) l.empresa = r[5].toInt64();
        l.proprio = quint8(proprio(l.fonteStn));
        l.fundebFO = quint8(fundebFO(l.fonteStn));
        l.fundebFM = quint8(fundebFM(l.fonteStn));
        l.salario = quint8(salario(l.fonteStn));
        const db::Value *colunas[] = {&l.ficha, &l.catec, &l.subfuncao, &l.nome, &l.siopeId,
                                      &l.campo, &l.fonteStn, &l.tipo, &l.tipoZelt, &l.conta};
        for (size_t i = 0; i < l.chave.size(); ++i) l.chave[i] = id(*colunas[i]);
        ordem(l.subfuncao, l.ordemSubfuncao, l.subfuncaoNula);
        ordem(l.conta, l.ordemConta, l.contaNula);
        ordem(l.nome, l.ordemNome, l.nomeNula);
        l.fichaNula = l.ficha.isNull();
        if (!l.fichaNula) l.fichaNumero = l.ficha.toInt64();
        m_linhas.push_back(std::move(l));
    }
    tr.commit();

    // Every statement asks for extra = 'N' and one function; most for a subfunction
    // or a list of them, the next year's lookups for one account. Rows that cannot
    // meet those are in no index; each list keeps the rows' order, which is the
    // order the sums are made in.
    for (int i = 0; i < int(m_linhas.size()); ++i) {
        const Linha &l = m_linhas[size_t(i)];
        if (!l.extraN || !l.funcaoTexto) continue;
        if (l.subfuncaoTexto) m_porSubfuncao[*l.funcaoTexto][*l.subfuncaoTexto].push_back(i);
        if (l.contaTexto) m_porConta[*l.contaTexto].push_back(i);
    }
}

DespesaMemoria::~DespesaMemoria() = default;

int DespesaMemoria::linhas() const { return int(m_linhas.size()); }

namespace {

int comparaOrdem(const QByteArray &x, bool nulaX, const QByteArray &y, bool nulaY)
{
    if (nulaX || nulaY) return nulaX == nulaY ? 0 : (nulaX ? -1 : 1);
    // The shorter text compared as if padded with blanks (the server's rule for
    // CHAR and VARCHAR); trailing blanks are already gone.
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : ' ');
        const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : ' ');
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::unique_ptr<mem::Table> DespesaMemoria::seleciona(const SelecaoDespesa &s) const
{
    using F = SelecaoDespesa::Fontes;
    const QSet<QString> tipos = listaCitada(s.listaTipos);
    const QSet<QString> subfuncoes = s.lista ? listaCitada(s.subfuncao) : QSet<QString>{semBrancosFinais(s.subfuncao)};
    const qint64 entidade = s.entidade.isEmpty() ? 0 : s.entidade.toLongLong();
    const QString funcao = semBrancosFinais(s.funcao);

    // The candidate rows: one account's, or those of each subfunction asked for.
    std::vector<const std::vector<int> *> listas;
    if (s.conta) {
        const auto it = m_porConta.constFind(semBrancosFinais(*s.conta));
        if (it != m_porConta.cend()) listas.push_back(&it.value());
    } else {
        const auto f = m_porSubfuncao.constFind(funcao);
        if (f != m_porSubfuncao.cend())
            for (const QString &sub : subfuncoes) {
                const auto it = f.value().constFind(sub);
                if (it != f.value().cend()) listas.push_back(&it.value());
            }
    }

    struct Grupo {
        const Linha *primeira;
        const db::Value *coluna7;
        double dotac = 0, altdo = 0, emp = 0, liq = 0, pag = 0;
        bool temDotac = false, temAltdo = false, temEmp = false, temLiq = false, temPag = false;
    };
    const int coluna7 = s.coluna7 == SelecaoDespesa::Coluna7::FonteStn ? cFonteStn
                        : s.coluna7 == SelecaoDespesa::Coluna7::Tipo   ? cTipo
                                                                       : cTipoZelt;
    std::map<std::array<int, 8>, Grupo> grupos;
    auto acumula = [](double &total, bool &tem, double v, bool temV) {
        if (!temV) return;
        total += v;
        tem = true;
    };

    for (const std::vector<int> *lista : listas) {
        for (const int i : *lista) {
            const Linha &l = m_linhas[size_t(i)];
            if (l.funcaoTexto != funcao) continue;
            if (!l.subfuncaoTexto || !subfuncoes.contains(*l.subfuncaoTexto)) continue;
            if (!s.listaTipos.isEmpty() && (!l.tipoZeltTexto || !tipos.contains(*l.tipoZeltTexto))) continue;
            if (!s.entidade.isEmpty() && (l.empresaNula || l.empresa != entidade)) continue;
            Tri fonte = Tri::Verdadeiro;
            switch (s.fontes) {
            case F::Proprio: fonte = Tri(l.proprio); break;
            case F::Fundeb: fonte = ou(Tri(l.fundebFO), Tri(l.fundebFM)); break;
            case F::Salario: fonte = Tri(l.salario); break;
            case F::SoFO: fonte = Tri(l.fundebFO); break;
            case F::SoFM: fonte = Tri(l.fundebFM); break;
            case F::Vinculada: {
                const Tri partes[] = {nao(Tri(l.proprio)), nao(Tri(l.fundebFO)), nao(Tri(l.fundebFM)), nao(Tri(l.salario))};
                for (Tri t : partes)
                    if (t != Tri::Verdadeiro) fonte = t == Tri::Falso ? Tri::Falso : (fonte == Tri::Falso ? fonte : t);
                break;
            }
            }
            if (fonte != Tri::Verdadeiro) continue;

            const std::array<int, 8> k = {l.chave[cFicha], l.chave[cCatec],  l.chave[cSubfuncao],     l.chave[cNome],
                                          l.chave[cSiopeId], l.chave[cCampo], l.chave[size_t(coluna7)], l.chave[cConta]};
            auto it = grupos.find(k);
            if (it == grupos.end()) {
                const db::Value *c7 = coluna7 == cFonteStn ? &l.fonteStn : coluna7 == cTipo ? &l.tipo : &l.tipoZelt;
                it = grupos.emplace(k, Grupo{&l, c7}).first;
            }
            Grupo &g = it->second;
            acumula(g.dotac, g.temDotac, l.dotac, l.temDotac);
            acumula(g.altdo, g.temAltdo, l.altdo, l.temAltdo);
            acumula(g.emp, g.temEmp, l.emp, l.temEmp);
            acumula(g.liq, g.temLiq, l.liq, l.temLiq);
            acumula(g.pag, g.temPag, l.pag, l.temPag);
        }
    }

    std::vector<const Grupo *> ordem;
    ordem.reserve(grupos.size());
    for (const auto &g : grupos) ordem.push_back(&g.second);
    // The statements' order: subfunction and account, then line and category name
    // (see kOrdemDespesa). A group is one line, category name and account, so the
    // order is total and both paths see the same sequence.
    std::sort(ordem.begin(), ordem.end(), [](const Grupo *a, const Grupo *b) {
        const Linha &x = *a->primeira, &y = *b->primeira;
        int c = comparaOrdem(x.ordemSubfuncao, x.subfuncaoNula, y.ordemSubfuncao, y.subfuncaoNula);
        if (c == 0) c = comparaOrdem(x.ordemConta, x.contaNula, y.ordemConta, y.contaNula);
        if (c == 0 && (x.fichaNula || y.fichaNula)) c = x.fichaNula == y.fichaNula ? 0 : (x.fichaNula ? -1 : 1);
        else if (c == 0) c = x.fichaNumero < y.fichaNumero ? -1 : (x.fichaNumero > y.fichaNumero ? 1 : 0);
        if (c == 0) c = comparaOrdem(x.ordemNome, x.nomeNula, y.ordemNome, y.nomeNula);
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
        std::vector<db::Value> v = {l.ficha, l.catec, l.subfuncao, l.nome, l.siopeId, l.campo, *g->coluna7, l.conta, dot};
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
