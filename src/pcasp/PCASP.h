#pragma once

// The PCASP engine: which state's tables a client follows for revenue, expense and
// the chart of accounts, from which year the new revenue classification applies,
// and the standardized resource filters of the expense report. Only the operations
// that this program calls are built.

#include "DataAccess.h"
#include "TextHelpers.h"

#include <QString>

#include <memory>

namespace pcasp {

inline constexpr int kTotalFiltros = 13;
inline constexpr int kTipoFiltroMarcados = 13;  // the condition of the checked entries
inline constexpr int kTipoFiltroPreenche = 14;  // fill the list with the names

class IPCASP {
public:
    virtual ~IPCASP() = default;

    // Whether the fiscal year uses the new revenue classification.
    virtual bool NovaClassificacaoReceita() const = 0;

    // Tipo 0..12: the condition of that filter; 13: the conditions of the checked
    // entries of `lista` joined with " OR "; 14: fill `lista` with the thirteen names.
    // Resultado receives "(" + condition + ")" and is left alone when that is blank.
    // Column names are qualified with `tabela`; a blank `tabela` gives no condition.
    // `tabelaRazao` (a ledger table) is not used by this program and is ignored.
    virtual void FiltroPadronizado(const QString &tabela, const QString &tabelaRazao, QString &resultado,
                                   shell::CheckList &lista, int tipo) const = 0;
};

// The name in the list and the condition (columns written "T.") of filter `indice`.
QString nomeFiltroPadronizado(int indice);
QString condicaoFiltroPadronizado(int indice, const QString &tabela);

class TPCASP : public IPCASP {
public:
    // Reads the client's PCASP flag from the current-year database and the state's
    // row of ESTADOS_PCASP from the PCASP database; query failures propagate.
    TPCASP(const QString &estado, const QString &exercicio, std::shared_ptr<IPCASPDataAccess> dataAccess);

    bool NovaClassificacaoReceita() const override;
    void FiltroPadronizado(const QString &tabela, const QString &tabelaRazao, QString &resultado,
                           shell::CheckList &lista, int tipo) const override;

    // The construction rules, readable for tests and diagnostics.
    QString F_UF_RECEITA() const { return m_ufReceita; }
    QString F_UF_DESPESA() const { return m_ufDespesa; }
    QString F_UF_PLANO() const { return m_ufPlano; }
    bool FPCASPAtivo() const { return m_pcaspAtivo; }
    bool FUtilizaPlanoPadrao() const { return m_utilizaPlanoPadrao; }
    QString estado() const { return m_estado; }
    QString exercicio() const { return m_exercicio; }

    // The state whose tables apply, by the rules shared by revenue, expense and chart.
    static QString ufAplicavel(const QString &estado, int ano, const QString &utilizaPadrao, bool regraPlano);

private:
    QString m_estado;
    QString m_exercicio;
    int m_ano = 0;
    std::shared_ptr<IPCASPDataAccess> m_dados;
    bool m_pcaspAtivo = false;
    QString m_ufReceita;
    QString m_ufDespesa;
    QString m_ufPlano;
    bool m_utilizaPlanoPadrao = false;
};

}  // namespace pcasp
