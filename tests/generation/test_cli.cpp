// siope-cli as a script runs it: exit statuses, messages on standard error, and
// offers that never wait on a standard input that is not a terminal.
#include "GenerationFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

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
    s = roda(QStringList{"gerar", "--bimestre", "6", "--saida", csv, "--relatorios", pasta, "--nao-importadas", "sim"} + sessao);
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
