// siope-cli as a script runs it: exit statuses, messages on standard error, and
// offers that never wait on a standard input that is not a terminal.
#include "GenerationFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Saida {
    int codigo = -1;
    QString erro;
};

Saida roda(const QStringList &args)
{
    QProcess p;
    p.setProgram(QStringLiteral(SIOPE_CLI));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    EXPECT_TRUE(p.waitForFinished(120000)) << "siope-cli did not finish";
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(Cli, ExitStatusFollowsTheOutcome)
{
    testgen::Instalacao inst;
    const QString csv = inst.saidaPadrao();
    const QStringList sessao = {"--instalacao", inst.pasta(), "--usuario", "MASTER", "--codigo", "0001"};

    Saida s = roda(QStringList{"gerar", "--bimestre", "6", "--saida", csv, "--separador-decimal", ","} + sessao);
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    EXPECT_TRUE(s.erro.contains("Arquivos Gerados Com Sucesso!"));
    EXPECT_TRUE(s.erro.contains("Resposta: Não"));  // the offers, answered without waiting
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QFile g(QStringLiteral("%1/tests/generation/golden/b6_consolidado.csv").arg(qEnvironmentVariable("SIOPE_SOURCE_DIR")));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), g.readAll());

    // The four reports as PDF files, the offers answered Yes.
    const QString pasta = inst.pasta() + "/relatorios";
    s = roda(QStringList{"gerar", "--bimestre", "6", "--saida", csv, "--relatorios", pasta, "--nao-importadas", "sim",
                         "--idioma", "pt_BR"} + sessao);
    EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
    for (const char *r : {"RelLog", "RelLogDesp", "RelRec", "RelDesp"}) {
        QFile pdf(pasta + "/" + r + ".pdf");
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << r;
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << r;
    }

    s = roda(QStringList{"gerar", "--bimestre", "1", "--saida", csv, "--entidade", "abc"} + sessao);
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.erro.contains("Código de Entidade inválido")) << s.erro.toStdString();

    inst.sql(2019, {"UPDATE RECDIS SET CONTA_SIOPE = NULL WHERE FICHA = 3"});
    s = roda(QStringList{"gerar", "--bimestre", "2", "--saida", csv} + sessao);
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.erro.contains("Existem Registros sem Relacionamento na Receita Adm Direta do Exercicio Atual."));

    struct Uso {
        QStringList args;
        const char *mensagem;
    } usos[] = {
        {QStringList{"gerar", "--saida", csv} + sessao, "--bimestre"},
        {QStringList{"gerar", "--bimestre", "7", "--saida", csv} + sessao, "--bimestre"},
        {QStringList{"gerar", "--bimestre", "1"} + sessao, "--saida"},
        {QStringList{"gerar", "--bimestre", "1", "--saida", "/nao/existe/x.csv"} + sessao, "Diretório Válido"},
        {{"gerar", "--bimestre", "1", "--saida", csv, "--instalacao", inst.pasta()}, "Usuário da sessão não informado"},
        {QStringList{"gerar", "--bimestre", "1", "--saida", csv, "--relatorios", "/tmp", "--sem-despesas"} + sessao, "exigem"},
        {{"desconhecido"}, "uso:"},
    };
    for (const auto &u : usos) {
        s = roda(u.args);
        EXPECT_EQ(s.codigo, 2) << u.args.join(' ').toStdString();
        EXPECT_TRUE(s.erro.contains(QString::fromUtf8(u.mensagem))) << s.erro.toStdString();
    }

    // A database that cannot be found: the message of the handler and a failure.
    s = roda({"gerar", "--bimestre", "1", "--saida", csv, "--instalacao", "/nao/existe", "--usuario", "MASTER", "--codigo", "1"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.erro.contains("Base de Dados do Sistema não encontrada")) << s.erro.toStdString();
}

TEST(Cli, PrintsAPacket)
{
    testgen::Instalacao inst;
    const Saida s = roda({"pacote", inst.pasta() + "/TABDEF/nao.xml"});
    EXPECT_EQ(s.codigo, 1);
    QProcess p;
    p.start(QStringLiteral(SIOPE_CLI), {"pacote", "--csv", inst.pasta() + "/TABDEF/SIOPE_DESPESA_2017.XML"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("TIPO;CODIGO;DESCRICAO;CHAVE;TAG")) << out.left(200).toStdString();
    EXPECT_TRUE(out.contains("33190110000"));
}

TEST(Cli, ConferirExitStatuses)
{
    QTemporaryDir dir;
    auto grava = [&](const char *nome, const QByteArray &texto) {
        QFile f(dir.filePath(QString::fromLatin1(nome)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        return f.fileName();
    };
    const QString limpo = grava("limpo.csv", "V;1;32;3.33.90.39.00.00;X;100,00;90,00;80,00;70,00;0,00\r\n");
    const QString aviso = grava("aviso.csv", "V;1;8;3.33.90.39.05.00;X;0,00;22500,00;22500,00;22500,00;0,00\r\n");
    const QString erro = grava("erro.csv", "V;1;32;3.33.90.39.00.00;X;400000,00;373000,00;374850,00;362880,00;0,00\r\n");
    const QString baixou = grava("baixou.csv", "V;1;32;3.33.90.39.00.00;X;100,00;95,00;80,00;70,00;0,00\r\n");
    const QString tabdef = testsupport::Demo::installation() + "/TABDEF";
    struct Caso {
        QStringList args;
        int codigo;
        const char *saida;
    } casos[] = {
        {{"conferir", limpo, "--tabdef", tabdef}, 0, "Nenhum problema encontrado."},
        {{"conferir", aviso, "--instalacao", testsupport::Demo::installation()}, 1,
         "AVISO: Linha 1, campo 8, conta 3.33.90.39.05.00: Empenhado (22.500,00) maior que a dotação atualizada (0,00)."},
        {{"conferir", erro, "--tabdef", tabdef}, 2, "ERRO: Linha 1, campo 32, conta 3.33.90.39.00.00: Liquidado"},
        {{"conferir", limpo, "--tabdef", tabdef, "--anterior", baixou}, 1, "Empenhado baixou de 95,00"},
        {{"conferir", limpo}, 1, "Leiautes não informados"},
        {{"conferir", dir.filePath("nao-existe.csv"), "--tabdef", tabdef}, 2, "Arquivo não encontrado"},
        {{"conferir"}, 2, ""},
        {{"conferir", limpo, "--instalacao", dir.filePath("nada")}, 2, ""},
    };
    for (const auto &c : casos) {
        QProcess p;
        p.start(QStringLiteral(SIOPE_CLI), c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), c.codigo) << c.args.join(' ').toStdString() << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.saida))) << out.toStdString();
    }
}
