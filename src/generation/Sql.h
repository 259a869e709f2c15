#pragma once

// The texts of the generation: statements, conditions, the CSV formats. Pure
// functions, so each can be checked against its expected text.

#include <QString>
#include <QStringList>

namespace generation {

// Source filters over DESDIS (alias D), fixed when the generator is created.
inline const QString FILTRO_PROPRIO = QStringLiteral("(D.FONTE_STN LIKE '_.001.0000%' OR D.FONTE_STN LIKE '_.111.0000%') ");
inline const QString FILTRO_FUNDEB_FO = QStringLiteral(
    " (D.FONTE_STN LIKE '_.113%' OR D.FONTE_STN LIKE '_.115%' OR D.FONTE_STN LIKE '_.116.0040%' OR D.FONTE_STN LIKE '_.117.0040%') ");
inline const QString FILTRO_FUNDEB_FM = QStringLiteral(
    " (D.FONTE_STN LIKE '_.112%' OR D.FONTE_STN LIKE '_.114%' OR D.FONTE_STN LIKE '_.116.0060%' OR D.FONTE_STN LIKE '_.117.0060%') ");
inline const QString FILTRO_SALARIO_EDU = QStringLiteral(" (D.FONTE_STN LIKE '_.120.0000') ");

// Per-state deduction accounts: revenue lines outside them, deductions inside them.
QString RETORNA_FILTROCONTAS_RE(const QString &estado);
QString RETORNA_FILTROCONTAS_REF(const QString &estado);

// Last day of a month (December rolls into January of the next year).
int ULTIMO_DIA_MES(int mes, int ano);

// The revenue statement: "UNION ALL " for the current year, "UNION " for the next.
// The fast form returns the same rows sooner: the deduction subquery reaches the
// postings through their lines only (no date index), and with `porEntidade` both
// halves keep the rows of the entity bound as :EMPRESA. The plain form is the
// reference the fast one is compared with.
// With `somasEmMemoria` (current year only, where the halves are joined by UNION
// ALL and no row is dropped as a duplicate) the deduction subquery gives way to a
// zero of its type, and each row names the two lines of its sum (FICHA_RECEITA,
// FICHA_DEDUCAO; NULL in the first half) so that the caller puts in the sums of
// sqlDeducoesRealizadas. The rows come in the same order: ORDER BY sorts on the
// account alone, and the groups are the same.
struct FormaReceita {
    bool rapida = false;
    bool porEntidade = false;
    bool somasEmMemoria = false;
};
QString sqlReceita(const QString &filtroContas, bool anoSeguinte, FormaReceita forma = {});
// The deduction postings of the period (:DATAINI, :DATAFIM), in the order of their
// records: the order in which the subquery adds them up.
QString sqlDeducoesRealizadas();

// Pre-check statements (counts).
QString sqlPreReceita(const QString &filtroContas);
QString sqlPreDeducao(const QString &filtroContasDed);
QString sqlPreDespesa();

// Conditions of the expense builders. The entity is a whole number already checked.
QString condEntidade(const QString &entidade);
QString condTipo(const QString &listaTipos);
QString condSubfuncao(const QString &subfuncao, bool lista);
QString condFundeb();  // both halves, as one text
QStringList condVinculada();  // the four not-conditions, in order

enum class Construtor { Proprio, Fundeb, Vinculada, Salario };

// ORDER BY of the expense statements. Subfunction and SIOPE account alone leave
// ties open: rows of different lines (or of categories of one line with different
// names) under the same subfunction and account, whose fields may differ, and the
// first of them decides the row's description and, at the sixth bimester, which
// field receives the next year's amount. The line number and then the category
// name break those ties (a row is one line, category name and account), so the
// server and the in-memory answering (DespesaMemoria) give one and the same order.
inline const QString kOrdemDespesa = QStringLiteral("ORDER BY D.SUBFUNCAO, C.CONTA_SIOPE, D.FICHA, C.NOME ");

// Statement of a builder call. dtIni and dtFim are "dd.mm.yyyy".
QString sqlAcumula(Construtor c, const QString &dtIni, const QString &dtFim, const QString &funcao,
                   const QString &condTipo, const QString &condSubfuncao, const QString &condEntidade);
// The account is the parameter :CONTA (a stored code, so never part of the text).
QString sqlOrcadoSeguinte(Construtor c, const QString &dtIni, const QString &dtFim, const QString &funcao,
                          const QString &condSubfuncao, const QString &condEntidade, const QString &condTipo);
QString sqlCopiaFundeb(const QString &filtroFonte, const QString &dtIni, const QString &dtFim, const QString &funcao,
                       const QString &condSubfuncao, const QString &condEntidade, const QString &condTipo);

// "33190110400" -> "3.31.90.11.04.00"; any other length unchanged.
QString FORMATA_CODIGO(const QString &codigo);

// "#0.00" of the absolute value with the given decimal separator. Amounts are the
// database's doubles, added at full precision and rounded here, once, by the
// product's money rule (db::arredonda, docs/valores.md).
QString formataValorCsv(double valor, QChar separadorDecimal);

// The FUNDEB type of a source: "FO" for the fixed list, "FM" for any other.
QString tipoFundeb(const QString &fonteStn);

// Group of a revenue account for the left-out and generation reports.
struct GrupoReceita {
    QString grupo, nome;
};
GrupoReceita grupoReceita(const QString &codigo);

}  // namespace generation
