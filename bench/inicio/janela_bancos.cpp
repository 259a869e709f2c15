// The second floor of the desktop program's start-up: the bare Qt main window of
// bench_janela_nua plus what any program pays to read these databases with the
// embedded engine: the current year's database connected and read once (CADCLI),
// the PCASP database connected, read once and closed, as the session does. On
// SIGTERM it ends at once.
//   bench_janela_bancos INSTALACAO
#include "Configuracao.h"
#include "Connections.h"
#include "DataAccess.h"
#include "UserInterface.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

class SemJanela : public shell::IUserInterface {
public:
    shell::Botao mensagem(const QString &, const QString &, shell::Icone, shell::Botoes, shell::Botao p) override
    {
        return p == shell::Botao::Nenhum ? shell::Botao::Ok : p;
    }
    void finalizaPrograma() override {}
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    SemJanela ui;
    shell::Configuracao cfg(shell::Ambiente::doProcesso(QString::fromLocal8Bit(argv[1])));
    shell::ConexaoBanco atual(shell::TipoConexao::Atual, cfg, ui);
    shell::ConexaoBanco pcasp(shell::TipoConexao::PCASP, cfg, ui);
    pcasp::consulta(atual.abre(), QStringLiteral("select est, mexer from cadcli"));
    pcasp::consulta(pcasp.abre(), QStringLiteral("select uf from ESTADOS_PCASP"));
    pcasp.fecha();
    // Ends on SIGTERM as the bare window does, without the engine's detach (a
    // detach after the signal here spins in the engine); the floor is the lower for it.
    std::signal(SIGTERM, [](int) { ::_exit(0); });
    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("SIOPE"));
    janela.showMaximized();
    const QString pronto = qEnvironmentVariable("SIOPE_TESTE_ARQUIVO_PRONTO");
    QTimer::singleShot(0, &janela, [pronto] {
        QFile f(pronto);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("pronto\n");
    });
    return app.exec();
}
