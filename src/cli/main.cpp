// siope-cli: the generation without a window, for scripts and batch runs.
//
//   siope-cli gerar --bimestre 6 [--entidade N] --saida ARQUIVO.csv [--sem-receitas]
//             [--sem-despesas] [--relatorios PASTA] [--nao-importadas sim|nao|perguntar]
//             [--separador-decimal ,] --usuario NOME --codigo CODIGO [--instalacao PASTA]
//   siope-cli pacote ARQUIVO.XML [--csv]
//   siope-cli despesa|receita --de DATA --ate DATA --nivel N ... --pdf ARQUIVO [--xlsx ARQUIVO] [--csv ARQUIVO]
//
// The exit status is 0 only when the run ended with its success message.
#include "GeradorBimestral.h"
#include "RelatoriosGeracao.h"
#include "InterfaceTerminal.h"
#include "Comparativos.h"

#include "Database.h"
#include "ErrorHandler.h"
#include "Errors.h"
#include "MemError.h"
#include "PrintPacket.h"
#include "Session.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

int falha(const QString &texto, int codigo = 1)
{
    cli::erro() << texto << '\n';
    cli::erro().flush();
    return codigo;
}

int gerar(QGuiApplication &app, const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Gera o arquivo CSV do SIOPE de um bimestre."));
    p.addHelpOption();
    shell::adicionaOpcoesSessao(p);
    p.addOption({QStringLiteral("bimestre"), QStringLiteral("Bimestre de referência (1 a 6)."), QStringLiteral("n")});
    p.addOption({QStringLiteral("entidade"), QStringLiteral("Entidade contábil; sem ela, os dados consolidados."), QStringLiteral("n")});
    p.addOption({QStringLiteral("saida"), QStringLiteral("Arquivo CSV a gerar."), QStringLiteral("arquivo")});
    p.addOption({QStringLiteral("sem-receitas"), QStringLiteral("Não exporta as receitas.")});
    p.addOption({QStringLiteral("sem-despesas"), QStringLiteral("Não exporta as despesas.")});
    p.addOption({QStringLiteral("relatorios"), QStringLiteral("Grava os relatórios da geração (PDF) nesta pasta."), QStringLiteral("pasta")});
    p.addOption({QStringLiteral("nao-importadas"),
                 QStringLiteral("Resposta às ofertas de relatório das contas não importadas: sim, nao ou perguntar "
                                "(só num terminal)."),
                 QStringLiteral("resposta")});
    p.addOption({QStringLiteral("idioma"), QStringLiteral("Idioma dos valores (por exemplo pt_BR); padrão: o do sistema."),
                 QStringLiteral("nome")});
    p.addOption({QStringLiteral("separador-decimal"), QStringLiteral("Separador decimal dos valores (padrão: o do idioma)."),
                 QStringLiteral("c")});
    p.process(args);

    const QString bimestre = p.value(QStringLiteral("bimestre"));
    const int b = bimestre.toInt();
    if (b < 1 || b > 6) return falha(QStringLiteral("Informe o bimestre de referência com --bimestre (1 a 6)."), 2);
    const QString saida = p.value(QStringLiteral("saida"));
    if (saida.isEmpty()) return falha(QStringLiteral("Informe o arquivo CSV com --saida."), 2);
    if (!QFileInfo(QFileInfo(saida).absolutePath()).isDir())
        return falha(QStringLiteral("Escolha um Diretório Válido para Salvar o Arquivo !"), 2);
    const bool relatorios = p.isSet(QStringLiteral("relatorios"));
    if (relatorios && (p.isSet(QStringLiteral("sem-receitas")) || p.isSet(QStringLiteral("sem-despesas"))))
        return falha(QStringLiteral("Os relatórios da geração exigem receitas e despesas: não use --relatorios com "
                                    "--sem-receitas ou --sem-despesas."),
                     2);
    cli::Resposta ofertas = cli::entradaEhTerminal() ? cli::Resposta::Perguntar : cli::Resposta::Nao;
    if (p.isSet(QStringLiteral("nao-importadas"))) {
        const QString r = p.value(QStringLiteral("nao-importadas")).toLower();
        if (r == u"sim") ofertas = cli::Resposta::Sim;
        else if (r == u"nao" || r == u"não") ofertas = cli::Resposta::Nao;
        else if (r == u"perguntar") ofertas = cli::Resposta::Perguntar;
        else return falha(QStringLiteral("--nao-importadas aceita sim, nao ou perguntar."), 2);
    }

    if (p.isSet(QStringLiteral("idioma"))) QLocale::setDefault(QLocale(p.value(QStringLiteral("idioma"))));
    const shell::OpcoesSessao sessao = shell::leOpcoesSessao(p);
    cli::InterfaceTerminal ui(ofertas);
    try {
        shell::Configuracao cfg(shell::Ambiente::doProcesso(sessao.instalacao));
        shell::Tdm dm(cfg, ui);
        dm.defineUsuario(sessao.usuario, sessao.codigo);

        cli::TelaTerminal tela;
        tela.bimestre = b - 1;
        tela.caminho = QDir::cleanPath(QFileInfo(saida).absoluteFilePath());
        tela.empresa = p.value(QStringLiteral("entidade"));
        tela.receitas = !p.isSet(QStringLiteral("sem-receitas"));
        tela.despesas = !p.isSet(QStringLiteral("sem-despesas"));
        tela.imprimir = relatorios;

        generation::TdmGeradorBimestral gerador(dm, ui);
        if (p.isSet(QStringLiteral("separador-decimal"))) {
            const QString s = p.value(QStringLiteral("separador-decimal"));
            if (s.size() != 1) return falha(QStringLiteral("--separador-decimal aceita um caractere."), 2);
            gerador.defineSeparadorDecimal(s[0]);
        }
        generation::ImpressaoGeracaoPdf pdf(p.value(QStringLiteral("relatorios")));
        if (relatorios) gerador.defineImpressao(&pdf);
        const bool ok = gerador.GERA_ARQUIVO(tela);
        for (const QString &f : pdf.arquivosGravados()) cli::erro() << "Relatório: " << f << '\n';
        return ok ? 0 : 1;
    } catch (...) {
        // The same Portuguese texts the desktop program shows for the error.
        const auto saida = shell::paraLinhaComando(shell::traduzErro(shell::classificaErro(std::current_exception())));
        if (!saida.texto.isEmpty()) falha(saida.texto);
        return 1;
    }
}

int pacote(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Mostra um pacote de dados XML (leiaute, intermediário ou de troca)."));
    p.addHelpOption();
    p.addOption({QStringLiteral("csv"), QStringLiteral("Saída separada por \";\", com cabeçalho.")});
    p.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("Arquivo XML."));
    p.process(args);
    if (p.positionalArguments().size() != 1) return falha(QStringLiteral("Informe um arquivo."), 2);
    QFile f;
    f.open(stdout, QIODevice::WriteOnly);
    QTextStream out(&f);
    mem::PrintOptions o;
    o.csv = p.isSet(QStringLiteral("csv"));
    try {
        mem::printPacket(p.positionalArguments().first(), out, o);
    } catch (const mem::Error &e) {
        out.flush();
        return falha(QString::fromUtf8(e.what()));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Reports are painted with Qt's fonts: without a display, off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created first: it adopts the user's locale, which the client needs for paths.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("siope-cli"));
    QStringList args = app.arguments();
    const QString verbo = args.size() > 1 ? args[1] : QString();
    if (verbo == u"gerar" || verbo == u"pacote" || verbo == u"despesa" || verbo == u"receita") args.removeAt(1);
    try {
        if (verbo == u"gerar") return gerar(app, args);
        if (verbo == u"pacote") return pacote(args);
        if (verbo == u"despesa") return cli::comparativoDespesa(args);
        if (verbo == u"receita") return cli::comparativoReceita(args);
    } catch (const shell::Erro &e) {
        return falha(e.texto(), 2);
    }
    return falha(QStringLiteral("uso: siope-cli gerar|pacote|despesa|receita ... (--help depois do verbo para as opções)"), 2);
}
