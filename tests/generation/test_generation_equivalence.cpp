// The expense statements answered in memory must give the same CSV file, byte for
// byte, as the statements run one by one on the server. Checked on databases drawn
// at random: lines with random subfunctions, categories, sources (some empty),
// education types, SIOPE fields, other functions and extra-budgetary lines.
#include "GenerationFixture.h"
#include "TestSupport.h"

#include "Configuration.h"
#include "Session.h"
#include "UserInterface.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray gera(const QString &instalacao, int bimestre, const QString &entidade,
                generation::TdmGeradorBimestral::Execucao execucao, const QString &saida)
{
    testgen::InterfaceGravada ui;
    shell::Configuracao cfg(shell::Ambiente::doProcesso(instalacao));
    shell::Tdm dm(cfg, ui);
    dm.defineUsuario(QStringLiteral("MASTER"), QStringLiteral("0001"));
    generation::TelaMemoria tela;
    tela.bimestre = bimestre - 1;
    tela.empresa = entidade;
    tela.caminho = saida;
    generation::TdmGeradorBimestral g(dm, ui);
    g.defineSeparadorDecimal(u',');
    g.defineExecucao(execucao);
    EXPECT_TRUE(g.GERA_ARQUIVO(tela)) << ui.textos().join(" | ").toStdString();
    QFile f(saida);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(GenerationEquivalence, MemoryAndStatementsAgreeOnRandomDatabases)
{
    using E = generation::TdmGeradorBimestral::Execucao;
    for (int semente : {101, 202, 303, 404, 505}) {
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SIOPE_BUILD_DIR", SIOPE_BUILD_DIR);
        env.insert("SIOPE_GERADOR_VARIADO", "1");
        p.setProcessEnvironment(env);
        p.start(testsupport::sourceDir() + "/scripts/build-large.sh", {dir.path(), "4000", QString::number(semente)});
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString inst = dir.path() + "/ZELT_8";
        for (int bimestre : {2, 6}) {
            for (const QString &entidade : {QString(), QStringLiteral("2")}) {
                const QByteArray comandos = gera(inst, bimestre, entidade, E::Comandos, dir.path() + "/a.csv");
                const QByteArray memoria = gera(inst, bimestre, entidade, E::Memoria, dir.path() + "/b.csv");
                EXPECT_GT(comandos.count("\r\n"), 20) << "seed " << semente;
                EXPECT_EQ(comandos, memoria) << "seed " << semente << ", bimester " << bimestre << ", entity "
                                             << entidade.toStdString();
            }
        }
    }
}
