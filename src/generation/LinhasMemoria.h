#pragma once

// The product's origin of a run's rows. The revenue statement runs in its fast
// form (the current year's deduction sums added here in one pass over the period's
// postings; one entity filtered by the server), and every expense builder statement
// is answered from DESPESA_NIVEL read once per database (DespesaMemoria).

#include "OrigemLinhas.h"

#include <memory>

namespace generation {

class DespesaMemoria;

class LinhasMemoria : public OrigemLinhas {
public:
    explicit LinhasMemoria(ContextoLinhas contexto);
    ~LinhasMemoria() override;

    std::unique_ptr<mem::Table> receita(bool seguinte) override;
    std::unique_ptr<mem::Table> despesa(const SelecaoDespesa &s) override;

private:
    struct Antecipacao;

    DespesaMemoria &memoria(bool seguinte);

    ContextoLinhas m_contexto;
    std::unique_ptr<DespesaMemoria> m_atual, m_seguinte;  // read at the first question to each database
    std::unique_ptr<Antecipacao> m_antecipada;            // the current year's, being read in another thread
};

}  // namespace generation
