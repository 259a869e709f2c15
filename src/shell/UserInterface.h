#pragma once

// The port through which the core talks to the user. The desktop program, the
// command line and the tests each implement it; the core never includes a widget.

#include <QFlags>
#include <QString>

namespace shell {

enum class Icone { Aviso, Erro, Informacao, Confirmacao };

enum class Botao {
    Nenhum = 0,
    Ok = 0x1,
    Cancelar = 0x2,
    Sim = 0x4,
    Nao = 0x8,
    Abortar = 0x10,
    Repetir = 0x20,
    Ignorar = 0x40,
};
Q_DECLARE_FLAGS(Botoes, Botao)
Q_DECLARE_OPERATORS_FOR_FLAGS(Botoes)

class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    // A modal message box; returns the button pressed. An empty title means the
    // platform's usual title for the icon. A non-interactive implementation answers
    // the default button (or the first one offered).
    virtual Botao mensagem(const QString &texto, const QString &titulo, Icone icone, Botoes botoes,
                           Botao padrao = Botao::Nenhum) = 0;

    // Long operations report where they are; maximo 0 means "no gauge, just the text".
    virtual void progresso(const QString &texto, int posicao, int maximo) {}

    // A fatal configuration error has been shown: the program must end. The desktop
    // program leaves its event loop; the command line exits with a failure status;
    // tests just record it. Callers then throw ProgramaFinalizado.
    virtual void finalizaPrograma() = 0;

    // Part of the common dialogs: a question with the default button marked.
    Botao pergunta(const QString &texto, Icone icone, Botoes botoes, Botao padrao)
    {
        return mensagem(texto, QString(), icone, botoes, padrao);
    }
};

// Shows a fatal message, tells the user interface to end the program and throws
// ProgramaFinalizado.
[[noreturn]] void falhaFatal(IUserInterface &ui, const QString &texto, const QString &titulo);

}  // namespace shell
