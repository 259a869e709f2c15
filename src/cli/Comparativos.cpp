// The comparative reports without a window: the window's options as flags, the same
// checks and messages, the result written as PDF and optionally as a spreadsheet or CSV.
#include "Comparativos.h"

#include "InterfaceTerminal.h"

#include "Despesa.h"
#include "Exportacao.h"
#include "Receita.h"
#include "TdmRelatorios.h"

#include "DataAccess.h"
#include "ErrorHandler.h"
#include "Errors.h"
#include "Paint.h"
#include "RelatoriosGeracao.h"
#include "Session.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace cli {

namespace {

using namespace comparativos;

int falha(const QString &texto, int codigo = 1)
{
    erro() << texto << '\n';
    erro().flush();
    return codigo;
}

void opcoesComuns(QCommandLineParser &p)
{
    p.addHelpOption();
    shell::adicionaOpcoesSessao(p);
    p.addOption({QStringLiteral("de"), QStringLiteral("Data inicial (dd/mm/aaaa)."), QStringLiteral("data")});
    p.addOption({QStringLiteral("ate"), QStringLiteral("Data final (dd/mm/aaaa)."), QStringLiteral("data")});
    p.addOption({QStringLiteral("escopo"), QStringLiteral("consolidado, entidade ou grupo (padrão: pela opção dada)."),
                 QStringLiteral("escopo")});
    p.addOption({QStringLiteral("entidade"), QStringLiteral("Entidade do relatório."), QStringLiteral("n")});
    p.addOption({QStringLiteral("grupo"), QStringLiteral("Grupo de entidades."), QStringLiteral("n")});
    p.addOption({QStringLiteral("titulo"), QStringLiteral("Título para o relatório."), QStringLiteral("texto")});
    p.addOption({QStringLiteral("fonte-stn"), QStringLiteral("Fonte STN (dígitos, com ou sem pontos)."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("induso"), QStringLiteral("Identificador de uso da fonte."), QStringLiteral("n")});
    p.addOption({QStringLiteral("fongrupo"), QStringLiteral("Grupo da fonte."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("foncodigo"), QStringLiteral("Código de fonte (repetível)."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("vingrupo"), QStringLiteral("Início do grupo do código de aplicação."), QStringLiteral("texto")});
    p.addOption({QStringLiteral("vincodigo"), QStringLiteral("Início do código de aplicação."), QStringLiteral("texto")});
    p.addOption({QStringLiteral("tipo"), QStringLiteral("Tipo de ficha (repetível; vazio: sem tipo)."), QStringLiteral("tipo")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Arquivo PDF a gravar."), QStringLiteral("arquivo")});
    p.addOption({QStringLiteral("xlsx"), QStringLiteral("Planilha dos valores agrupados."), QStringLiteral("arquivo")});
    p.addOption({QStringLiteral("csv"), QStringLiteral("CSV dos valores agrupados."), QStringLiteral("arquivo")});
}

bool escopoDe(const QCommandLineParser &p, Escopo &e, QString &erroTexto)
{
    const QString s = p.value(QStringLiteral("escopo")).toLower();
    if (s.isEmpty()) e = p.isSet(QStringLiteral("entidade")) ? Escopo::Entidade : p.isSet(QStringLiteral("grupo")) ? Escopo::Grupo : Escopo::Consolidado;
    else if (s == u"consolidado") e = Escopo::Consolidado;
    else if (s == u"entidade") e = Escopo::Entidade;
    else if (s == u"grupo") e = Escopo::Grupo;
    else {
        erroTexto = QStringLiteral("--escopo aceita consolidado, entidade ou grupo.");
        return false;
    }
    return true;
}

shell::CheckList marcados(const QStringList &textos)
{
    shell::CheckList l;
    for (const QString &t : textos) l.append({t, true});
    return l;
}

int recusa(shell::IUserInterface &ui, const Recusa &r)
{
    ui.mensagem(r.texto, r.titulo, r.icone, shell::Botao::Ok);
    return 1;
}

QString nomeGrupo(shell::Tdm &dm, const QString &grupo)
{
    if (!numeroValido(grupo)) return {};
    return dm.consulta(QStringLiteral("select descricao from TABEMPGRUPO where GRUPO = :GRUPO"), {{QStringLiteral("GRUPO"), grupo.trimmed().toInt()}})
        .valor(0, 0)
        .toString();
}

int grava(const rep::Document &doc, const Agrupamento &a, const QCommandLineParser &p, const QString &titulo)
{
    rep::PdfOptions pdf;
    pdf.author = generation::rodapeProduto();
    if (p.isSet(QStringLiteral("pdf"))) {
        rep::writePdf(doc, p.value(QStringLiteral("pdf")), pdf);
        erro() << "Relatório: " << p.value(QStringLiteral("pdf")) << " (" << doc.pageCount() << " páginas)\n";
    }
    if (p.isSet(QStringLiteral("xlsx"))) {
        exportaXlsx(a, titulo, p.value(QStringLiteral("xlsx")));
        erro() << "Planilha: " << p.value(QStringLiteral("xlsx")) << '\n';
    }
    if (p.isSet(QStringLiteral("csv"))) {
        exportaCsv(a, p.value(QStringLiteral("csv")));
        erro() << "CSV: " << p.value(QStringLiteral("csv")) << '\n';
    }
    erro().flush();
    return 0;
}

int executa(const std::function<int()> &corpo)
{
    try {
        return corpo();
    } catch (...) {
        const auto saida = shell::paraLinhaComando(shell::traduzErro(shell::classificaErro(std::current_exception())));
        if (!saida.texto.isEmpty()) falha(saida.texto);
        return 1;
    }
}

bool saidas(const QCommandLineParser &p)
{
    return p.isSet(QStringLiteral("pdf")) || p.isSet(QStringLiteral("xlsx")) || p.isSet(QStringLiteral("csv"));
}

}  // namespace

int comparativoDespesa(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Comparativo da Despesa Autorizada/Realizada."));
    opcoesComuns(p);
    p.addOption({QStringLiteral("nivel"), QStringLiteral("Agrupamento, do mais externo ao mais interno (repetível, até 12): "
                                                         "Entidade, Função, SubFunção, Programa, Ficha, ..."),
                 QStringLiteral("nome")});
    p.addOption({QStringLiteral("sem-fichas"), QStringLiteral("Não mostra as fichas.")});
    p.addOption({QStringLiteral("sem-destaque"), QStringLiteral("Não destaca os agrupamentos.")});
    p.addOption({QStringLiteral("separar-processado"), QStringLiteral("Separa a pagar processado e não processado.")});
    p.addOption({QStringLiteral("sem-intra"), QStringLiteral("Sem despesa intra-orçamentária.")});
    p.addOption({QStringLiteral("sem-reserva"), QStringLiteral("Não considera empenhos de reserva.")});
    p.addOption({QStringLiteral("local"), QStringLiteral("Início do código do local."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("funcional"), QStringLiteral("Início da funcional programática."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("categoria"), QStringLiteral("Início da categoria econômica."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("categoria-stn"), QStringLiteral("Início da categoria STN."), QStringLiteral("codigo")});
    p.addOption({QStringLiteral("creche"), QStringLiteral("Só fichas de creche.")});
    p.addOption({QStringLiteral("pre-escola"), QStringLiteral("Só fichas de pré-escola.")});
    p.addOption({QStringLiteral("filtro-padronizado"), QStringLiteral("Filtro padronizado pelo nome (repetível)."), QStringLiteral("nome")});
    p.process(args);
    if (!saidas(p)) return falha(QStringLiteral("Informe --pdf, --xlsx ou --csv."), 2);

    OpcoesDespesa o;
    QString e;
    if (!escopoDe(p, o.escopo, e)) return falha(e, 2);
    o.dataInicial = p.value(QStringLiteral("de"));
    o.dataFinal = p.value(QStringLiteral("ate"));
    o.entidade = p.value(QStringLiteral("entidade"));
    o.grupo = p.value(QStringLiteral("grupo"));
    o.niveis = p.values(QStringLiteral("nivel"));
    if (o.niveis.size() > NiveisAgrupamento::kNiveis) return falha(QStringLiteral("No máximo 12 agrupamentos."), 2);
    for (const QString &n : o.niveis)
        if (campoDoNivel(n).isEmpty()) return falha(QStringLiteral("Agrupamento desconhecido: ") + n, 2);
    if (o.niveis.removeDuplicates() > 0) return falha(QStringLiteral("Um agrupamento só pode ser escolhido uma vez."), 2);
    o.mostrarFichas = !p.isSet(QStringLiteral("sem-fichas"));
    o.destacar = !p.isSet(QStringLiteral("sem-destaque"));
    o.separarProcessado = p.isSet(QStringLiteral("separar-processado"));
    o.semIntra = p.isSet(QStringLiteral("sem-intra"));
    o.reserva = !p.isSet(QStringLiteral("sem-reserva"));
    o.titulo = p.value(QStringLiteral("titulo"));
    o.local = p.value(QStringLiteral("local"));
    o.funcional = p.value(QStringLiteral("funcional"));
    o.categoria = p.value(QStringLiteral("categoria"));
    o.categoriaSTN = p.value(QStringLiteral("categoria-stn"));
    o.fonteSTN = p.value(QStringLiteral("fonte-stn"));
    o.induso = p.value(QStringLiteral("induso"));
    o.fonGrupo = p.value(QStringLiteral("fongrupo"));
    o.vinGrupo = p.value(QStringLiteral("vingrupo"));
    o.vinCodigo = p.value(QStringLiteral("vincodigo"));
    o.fonCodigos = p.values(QStringLiteral("foncodigo"));
    o.tipos = marcados(p.values(QStringLiteral("tipo")));
    o.creche = p.isSet(QStringLiteral("creche"));
    o.preEscola = p.isSet(QStringLiteral("pre-escola"));

    const shell::OpcoesSessao sessao = shell::leOpcoesSessao(p);
    InterfaceTerminal ui(Resposta::Nao);
    return executa([&] {
        shell::Configuracao cfg(shell::Ambiente::doProcesso(sessao.instalacao));
        shell::Tdm dm(cfg, ui);
        dm.defineUsuario(sessao.usuario, sessao.codigo);
        if (auto r = aplicaMascarasDespesa(o, dm.ANO.toInt())) return recusa(ui, *r);
        if (!p.values(QStringLiteral("filtro-padronizado")).isEmpty()) {
            shell::CheckList todos;
            QString nada;
            if (dm.PCASP_OBJ) dm.PCASP_OBJ->FiltroPadronizado(QString(), QString(), nada, todos, 14);
            for (const QString &n : p.values(QStringLiteral("filtro-padronizado"))) {
                bool achou = false;
                for (shell::CheckItem &i : todos)
                    if (i.text.compare(n, Qt::CaseInsensitive) == 0) i.checked = achou = true;
                if (!achou) return falha(QStringLiteral("Filtro padronizado desconhecido: ") + n, 2);
            }
            o.filtroPadronizado = todos;
        }
        // The stored default layout prints here too, so a user's layout comes out of scripts.
        layouts::TdmRelatorios store(dm);
        PlanoDespesa plano;
        if (auto r = preparaDespesa(dm, ui, store, o, nomeGrupo(dm, o.grupo), layoutDespesa(), plano)) return recusa(ui, *r);
        ResultadoDespesa res;
        executaDespesa(dm.Conexao.abre(), plano, res);
        const Cabecalho c = cabecalhoDespesa(dm.Conexao.abre(), plano, cfg.RetornaCaminho(QStringLiteral("D")));
        const rep::Document doc = montaDespesa(plano, res, c);
        return grava(doc, agrupamentoDespesa(plano, res.query2), p, c.titulo);
    });
}

int comparativoReceita(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Comparativo da Receita Prevista/Arrecadada."));
    opcoesComuns(p);
    p.addOption({QStringLiteral("nivel"), QStringLiteral("Nível totalizado (repetível): ENTIDADE, N1 ... N11, VINGRUPO, VINCODIGO, "
                                                         "FONINDUSO, FONGRUPO, FONCODIGO, FONTE_STN."),
                 QStringLiteral("nome")});
    p.addOption({QStringLiteral("codigo-receita"), QStringLiteral("Início do código da receita."), QStringLiteral("codigo")});
    p.process(args);
    if (!saidas(p)) return falha(QStringLiteral("Informe --pdf, --xlsx ou --csv."), 2);

    OpcoesReceita o;
    QString e;
    if (!escopoDe(p, o.escopo, e)) return falha(e, 2);
    o.dataInicial = p.value(QStringLiteral("de"));
    o.dataFinal = p.value(QStringLiteral("ate"));
    o.entidade = p.value(QStringLiteral("entidade"));
    o.grupo = p.value(QStringLiteral("grupo"));
    for (const QString &n : p.values(QStringLiteral("nivel"))) {
        const int i = entradasReceita().indexOf(n.toUpper());
        if (i < 0) return falha(QStringLiteral("Nível desconhecido: ") + n, 2);
        o.lista[size_t(i)] = true;
    }
    o.titulo = p.value(QStringLiteral("titulo"));
    o.categoria = p.value(QStringLiteral("codigo-receita"));
    o.fonteSTN = p.value(QStringLiteral("fonte-stn"));
    o.induso = p.value(QStringLiteral("induso"));
    o.fonGrupo = p.value(QStringLiteral("fongrupo"));
    o.vinGrupo = p.value(QStringLiteral("vingrupo"));
    o.vinCodigo = p.value(QStringLiteral("vincodigo"));
    o.fonCodigos = p.values(QStringLiteral("foncodigo"));
    o.tipos = marcados(p.values(QStringLiteral("tipo")));

    const shell::OpcoesSessao sessao = shell::leOpcoesSessao(p);
    InterfaceTerminal ui(Resposta::Nao);
    return executa([&] {
        shell::Configuracao cfg(shell::Ambiente::doProcesso(sessao.instalacao));
        shell::Tdm dm(cfg, ui);
        dm.defineUsuario(sessao.usuario, sessao.codigo);
        const QString mascara = mascaraReceita(dm.consulta(QStringLiteral("SELECT MASCARA_RECEITA FROM CADCLI")).valor(0, 0).toString());
        if (auto r = aplicaMascarasReceita(o, dm.ANO.toInt(), mascara)) return recusa(ui, *r);
        // The stored default layout prints here too, so a user's layout comes out of scripts.
        layouts::TdmRelatorios store(dm);
        PlanoReceita plano;
        if (auto r = preparaReceita(dm, ui, store, o, nomeGrupo(dm, o.grupo), nivelReceitaDaSessao(dm), layoutReceita(), plano))
            return recusa(ui, *r);
        ResultadoReceita res;
        executaReceita(dm.Conexao.abre(), plano, res);
        const Cabecalho c = cabecalhoReceita(dm.Conexao.abre(), plano, cfg.RetornaCaminho(QStringLiteral("D")));
        const rep::Document doc = montaReceita(plano, res, c);
        return grava(doc, agrupamentoReceita(plano, res.query2), p, c.titulo);
    });
}

}  // namespace cli
