#include "Aplicacao.h"

#include "Dialogos.h"
#include "Estilo.h"
#include "Idioma.h"
#include "Inicio.h"

namespace shell::ui {

AplicacaoSiope::AplicacaoSiope(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("siope"));
    // No display name: the window system would add it to every title, and short
    // message boxes would show theirs cut. The main window carries the name.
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
