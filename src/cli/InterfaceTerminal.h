#pragma once

// The command line's side of the user-interface port and of the window binding:
// messages and status lines on standard error, a progress bar when it is a
// terminal, the offers answered by options.

#include "Tela.h"
#include "UserInterface.h"

#include <QTextStream>

class QCommandLineParser;

namespace cli {

enum class Resposta { Sim, Nao, Perguntar };

class InterfaceTerminal : public shell::IUserInterface {
public:
    explicit InterfaceTerminal(Resposta ofertas);
    shell::Botao mensagem(const QString &texto, const QString &titulo, shell::Icone icone, shell::Botoes botoes,
                          shell::Botao padrao) override;
    void finalizaPrograma() override { m_finalizado = true; }
    bool finalizado() const { return m_finalizado; }
    // The last information or warning shown, for the exit status.
    const QString &ultimaMensagem() const { return m_ultima; }

private:
    Resposta m_ofertas;
    bool m_finalizado = false;
    QString m_ultima;
};

class TelaTerminal : public generation::TelaMemoria {
public:
    TelaTerminal();
    void AJUSTA_GAUGE(generation::Medidor medidor, int posicao, bool passo, int maximo) override;
    int adicionaLinhaStatus(const QString &texto, int imagem) override;
    void mudaImagemStatus(int linha, int imagem) override;
    void completaLinhaStatus(int linha, const QString &ocorrencia, const QString &data, int imagem) override;

private:
    void desenhaBarra();
    void limpaBarra();
    bool m_terminal;
    bool m_barraVisivel = false;
};

// Standard error, in the user's encoding.
QTextStream &erro();
bool entradaEhTerminal();

// QCommandLineParser::process without its exit(): the help and a wrong option end
// the process through sinais::encerra, as every other end does.
void processaOpcoes(QCommandLineParser &p, const QStringList &args);

}  // namespace cli
