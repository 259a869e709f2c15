#pragma once

#include "UserInterface.h"

#include <QList>
#include <QString>

// Records every message; answers the default button (or the first one offered).
class FakeUi : public shell::IUserInterface {
public:
    struct Mensagem {
        QString texto, titulo;
        shell::Icone icone;
        shell::Botoes botoes;
    };
    QList<Mensagem> mensagens;
    bool finalizado = false;

    shell::Botao mensagem(const QString &texto, const QString &titulo, shell::Icone icone, shell::Botoes botoes,
                          shell::Botao padrao) override
    {
        mensagens.append({texto, titulo, icone, botoes});
        return padrao != shell::Botao::Nenhum ? padrao : shell::Botao::Ok;
    }
    void finalizaPrograma() override { finalizado = true; }
};
