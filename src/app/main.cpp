// siope: the desktop program. Started by the product's main module with the
// session's user:  siope --usuario NOME --codigo CODIGO [--instalacao PASTA]

#include "Aplicacao.h"
#include "Dialogos.h"
#include "Idioma.h"
#include "GerarBimestral.h"
#include "ImpressaoGeracaoPreview.h"
#include "Preview.h"
#include "Inicio.h"
#include "Principal.h"

#include "Errors.h"
#include "Session.h"

#include <QCommandLineParser>

int main(int argc, char **argv)
{
    shell::ui::AplicacaoSiope app(argc, argv);
    shell::ui::InterfaceQt ui;

    QCommandLineParser parser;
    parser.setApplicationDescription(shell::ui::kTituloAplicacao);
    parser.addHelpOption();
    parser.addVersionOption();
    shell::adicionaOpcoesSessao(parser);
    parser.process(app);

    shell::OpcoesSessao sessao;
    try {
        sessao = shell::leOpcoesSessao(parser);
    } catch (const shell::Erro &e) {
        shell::ui::Mensagem(e.texto(), shell::Icone::Erro);
        return 1;
    }

    try {
        // The session first: it opens the current-year database and the PCASP engine.
        shell::Configuracao cfg(shell::Ambiente::doProcesso(sessao.instalacao));
        shell::Tdm dm(cfg, ui);
        shell::ui::defineSessaoErros(&dm, &ui);

        shell::ui::TfrmPrincipalSIOPE2019 principal(dm);
        dm.defineUsuario(sessao.usuario, sessao.codigo);
        // The generation reports open in the preview, over the main window, with
        // Brazilian amounts and dates.
        generation::ImpressaoGeracaoPreview preview(&principal, rep::zoomDoIni(cfg.arquivoZelt()), shell::ui::localeBr());
        generation::ui::TfrmGerarBimestral::defineImpressao(&preview);
        principal.showMaximized();
        const int r = app.exec();
        shell::ui::defineSessaoErros(nullptr, &ui);
        return r;
    } catch (const shell::ProgramaFinalizado &) {
        return 1;
    } catch (...) {
        shell::ui::trataExcecao(std::current_exception());
        return 1;
    }
}
