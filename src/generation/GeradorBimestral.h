#pragma once

// One SIOPE generation: TdmGeradorBimestral::GERA_ARQUIVO reads the window's
// entries through its binding, checks the relationships, gathers the revenue and
// expense sheets into the intermediate tables of the data folder and writes the CSV
// file SIOPE imports. It owns no window and no global state: a worker thread runs
// it with a session (and connections) of its own.

#include "Historico.h"
#include "Relatorios.h"
#include "Tela.h"

#include "Table.h"

#include <QString>

#include <functional>
#include <memory>

namespace shell {
class Configuracao;
class IUserInterface;
class Tdm;
}  // namespace shell

namespace generation {

class TdmGeradorBimestral {
public:
    TdmGeradorBimestral(shell::Tdm &dm, shell::IUserInterface &ui);
    ~TdmGeradorBimestral();

    // Where the reports go; none: the reports are skipped.
    void defineImpressao(IImpressaoGeracao *impressao) { m_impressao = impressao; }
    // The CSV decimal separator; by default the one of the program's locale.
    void defineSeparadorDecimal(QChar separador) { m_separadorDecimal = separador; }

    // Sees every CSV line before it is written; returning false stands for a write
    // failure (tests and tools; the program leaves it unset).
    void defineInterceptador(std::function<bool(const QByteArray &)> f) { m_interceptaLinha = std::move(f); }

    // How the expense statements run: each one on the server, or DESPESA_NIVEL read
    // once per database and the statements answered in memory (the default).
    enum class Execucao { Comandos, Memoria };
    void defineExecucao(Execucao e) { m_execucao = e; }

    // Runs one generation; true when it reached "Arquivos Gerados Com Sucesso!".
    bool GERA_ARQUIVO(TTela &tela);

    // True when an education line of subfunction 366, 367 or 368 lacks its SIOPE field.
    bool VERIFICA_366();

    // The last finished run's copy in the history and the check of its file; empty
    // after a run that did not finish.
    const conferencia::ResultadoGeracao &ultimaConferencia() const { return m_conferencia; }

    struct Impl;

private:
    shell::Tdm &m_dm;
    shell::IUserInterface &m_ui;
    IImpressaoGeracao *m_impressao = nullptr;
    QChar m_separadorDecimal;
    std::function<bool(const QByteArray &)> m_interceptaLinha;
    Execucao m_execucao = Execucao::Memoria;
    conferencia::ResultadoGeracao m_conferencia;
};

}  // namespace generation
