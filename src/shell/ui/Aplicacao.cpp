#include "Aplicacao.h"

#include "Dialogos.h"
#include "Estilo.h"
#include "Idioma.h"
#include "Inicio.h"

namespace shell::ui {

AplicacaoSiope::AplicacaoSiope(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("siope"));
    setApplicationDisplayName(kTituloAplicacao);
    setApplicationVersion(VersaoExe());
    aplicaEstilo(*this);
    carregaTraducoesQt(*this);
}

bool AplicacaoSiope::notify(QObject *receptor, QEvent *evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        trataExcecao(std::current_exception());
        return false;
    }
}

}  // namespace shell::ui
