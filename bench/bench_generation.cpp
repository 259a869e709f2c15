// A whole sixth-bimester consolidated generation on an installation (see
// scripts/build-large.sh), printed next to its floor: one DESPESA_NIVEL and one
// RECEITA_NIVEL over the period on each year's database. With --comandos the
// expense statements also run one by one on the server, for comparison.
#include "GeradorBimestral.h"

#include "Configuration.h"
#include "Database.h"
#include "Session.h"
#include "UserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

class Silenciosa : public shell::IUserInterface {
public:
    shell::Botao mensagem(const QString &, const QString &, shell::Icone, shell::Botoes b, shell::Botao padrao) override
    {
        return (b & shell::Botao::Sim) ? shell::Botao::Nao : padrao;
    }
    void finalizaPrograma() override {}
};

qint64 piso(db::Connection &c)
{
    QElapsedTimer t;
    t.start();
    for (const char *sql : {"SELECT * FROM DESPESA_NIVEL('01.01.2019','31.12.2019')",
                            "SELECT * FROM RECEITA_NIVEL('01.01.2019','31.12.2019')"}) {
        db::Transaction tr(c, db::TransactionOptions::report());
        db::Query q(tr, QString::fromLatin1(sql));
        q.execute();
        while (q.next()) {
        }
    }
    return t.elapsed();
}

qint64 gera(shell::Tdm &dm, Silenciosa &ui, generation::TdmGeradorBimestral::Execucao e, const QString &saida)
{
    generation::TelaMemoria tela;
    tela.bimestre = 5;
    tela.caminho = saida;
    generation::TdmGeradorBimestral g(dm, ui);
    g.defineExecucao(e);
    QElapsedTimer t;
    t.start();
    if (!g.GERA_ARQUIVO(tela)) std::fprintf(stderr, "a geração não terminou\n");
    return t.elapsed();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: bench_generation PASTA_ZELT_8 [--comandos]\n");
        return 2;
    }
    Silenciosa ui;
    shell::Configuracao cfg(shell::Ambiente::doProcesso(args[1]));
    QElapsedTimer total;
    total.start();
    shell::Tdm dm(cfg, ui);
    dm.defineUsuario(QStringLiteral("MASTER"), QStringLiteral("0001"));
    const qint64 sessao = total.elapsed();
    const qint64 pisoAtual = piso(dm.Conexao.abre());
    const qint64 pisoSeguinte = piso(dm.ConexaoSeg.abre());
    const qint64 pisoTotal = pisoAtual + pisoSeguinte;
    const QString saida = args[1] + QStringLiteral("/bench.csv");
    const qint64 memoria = gera(dm, ui, generation::TdmGeradorBimestral::Execucao::Memoria, saida);
    struct rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("floor (DESPESA_NIVEL + RECEITA_NIVEL, both years): %lld ms (current %lld, next %lld)\n", pisoTotal,
                pisoAtual, pisoSeguinte);
    std::printf("session start: %lld ms\n", sessao);
    std::printf("generation, statements answered in memory: %lld ms = %.2fx the floor; peak memory %ld MB\n", memoria,
                double(memoria) / double(pisoTotal), uso.ru_maxrss / 1024);
    if (args.contains(QStringLiteral("--comandos"))) {
        const qint64 comandos = gera(dm, ui, generation::TdmGeradorBimestral::Execucao::Comandos, saida + ".sql");
        std::printf("generation, statements one by one on the server: %lld ms = %.2fx the floor\n", comandos,
                    double(comandos) / double(pisoTotal));
        QFile a(saida), b(saida + ".sql");
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        std::printf("the two CSV files are %s\n", a.readAll() == b.readAll() ? "identical" : "DIFFERENT");
    }
    return 0;
}
