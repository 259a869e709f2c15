// Signals the two programs get from an operator: Ctrl-C typed while siope-cli asks
// a question on its terminal, and SIGTERM to the desktop program once its window is
// up. Every wait has a deadline and the child is killed at the end whatever happens,
// so a program that ignores the signal fails the test instead of hanging it.
#include "GenerationFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Relogio = std::chrono::steady_clock;

// A child process that is always reaped: killed when the test leaves it running.
struct Filho {
    pid_t pid = -1;
    int saida = -1;  // what it writes (pseudo-terminal master or pipe), non-blocking
    int status = 0;
    bool terminou = false;
    QByteArray lido;

    ~Filho()
    {
        if (pid > 0 && !terminou) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (saida >= 0) ::close(saida);
    }

    // Reads what is there, waiting at most `ms`: bytes read, 0 for none yet, -1 once
    // nothing more can come.
    int le(int ms)
    {
        if (saida < 0) return -1;
        pollfd f{saida, POLLIN, 0};
        if (::poll(&f, 1, ms) <= 0) return 0;
        char buf[4096];
        const ssize_t n = ::read(saida, buf, sizeof buf);
        if (n > 0) {
            lido.append(buf, qsizetype(n));
            return int(n);
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // 0, or EIO from a pseudo-terminal whose other side is closed.
        ::close(saida);
        saida = -1;
        return -1;
    }

    bool vivo()
    {
        if (terminou) return false;
        if (::waitpid(pid, &status, WNOHANG) == pid) terminou = true;
        return !terminou;
    }

    void aguarda(Relogio::time_point limite)
    {
        if (le(100) < 0 && Relogio::now() < limite) ::usleep(50 * 1000);
    }

    // Until `texto` has been written, the child ended or the deadline passed.
    bool esperaTexto(const QByteArray &texto, Relogio::time_point limite)
    {
        while (!lido.contains(texto) && vivo() && Relogio::now() < limite) aguarda(limite);
        while (le(0) > 0) {
        }
        return lido.contains(texto);
    }

    // Until the child ends, its output drained meanwhile so it never blocks writing.
    bool esperaFim(Relogio::time_point limite)
    {
        while (vivo() && Relogio::now() < limite) aguarda(limite);
        while (le(0) > 0) {
        }
        return terminou;
    }

    int codigo() const { return terminou && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Argument and environment vectors are built before fork: the child of a process
// with threads may only make async-signal-safe calls until it execs.
std::vector<char *> vetor(std::vector<std::string> &textos)
{
    std::vector<char *> v;
    for (std::string &a : textos) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

std::vector<std::string> ambienteCom(const std::vector<std::string> &extra)
{
    std::vector<std::string> e;
    for (char **p = environ; *p; ++p) e.emplace_back(*p);
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
}

QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Ctrl-C at the terminal question (the offer of a left-out list's report): the run
// stops with 130 and the previous CSV stays byte for byte.
TEST(Sinais, CtrlCNaPerguntaDoTerminal)
{
    testgen::Instalacao inst;
    // The offers come only with accounts outside the layouts.
    for (int ano : {2019, 2020}) inst.sql(ano, testsupport::Demo::contasForaDosLeiautes());
    const QString csv = inst.saidaPadrao();
    const QByteArray antigo = "ARQUIVO ANTERIOR\r\n";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(antigo);
    }
    std::vector<std::string> args{SIOPE_CLI, "gerar", "--bimestre", "6", "--saida", csv.toStdString(),
                                  "--nao-importadas", "perguntar", "--instalacao", inst.pasta().toStdString(),
                                  "--usuario", "MASTER", "--codigo", "0001"};
    std::vector<char *> v = vetor(args);
    const auto inicio = Relogio::now();

    Filho filho;
    filho.pid = ::forkpty(&filho.saida, nullptr, nullptr, nullptr);
    ASSERT_GE(filho.pid, 0) << "forkpty: " << std::strerror(errno);
    if (filho.pid == 0) {
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    ::fcntl(filho.saida, F_SETFL, ::fcntl(filho.saida, F_GETFL) | O_NONBLOCK);

    ASSERT_TRUE(filho.esperaTexto("[s/N]", inicio + std::chrono::seconds(40))) << filho.lido.toStdString();
    EXPECT_TRUE(filho.lido.contains("Pergunta")) << filho.lido.toStdString();
    // Ctrl-C as typed: the terminal turns it into SIGINT for the program.
    ASSERT_EQ(::write(filho.saida, "\x03", 1), 1);
    ASSERT_TRUE(filho.esperaFim(inicio + std::chrono::seconds(55))) << "siope-cli ignored Ctrl-C:\n" << filho.lido.toStdString();
    EXPECT_EQ(filho.codigo(), 128 + SIGINT) << filho.lido.toStdString();
    EXPECT_TRUE(filho.lido.contains("Geração interrompida: o arquivo anterior foi mantido sem alterações."))
        << filho.lido.toStdString();
    EXPECT_FALSE(filho.lido.contains("Arquivos Gerados Com Sucesso!"));
    EXPECT_EQ(conteudo(csv), antigo);
    EXPECT_EQ(QDir(QFileInfo(csv).path()).entryList({"siope.csv*"}, QDir::Files | QDir::Hidden).size(), 1);
}

// SIGTERM to the desktop program with its main window up: it closes as "Sair" does.
TEST(Sinais, SigtermFechaOProgramaComoSair)
{
    testgen::Instalacao inst;
    const QString pronto = inst.pasta() + "/pronto";
    const QString registro = inst.pasta() + "/siope.log";
    std::vector<std::string> args{SIOPE_APP, "--instalacao", inst.pasta().toStdString(), "--usuario", "MASTER",
                                  "--codigo", "0001"};
    std::vector<char *> v = vetor(args);
    std::vector<std::string> ambiente =
        ambienteCom({"SIOPE_TESTE_ARQUIVO_PRONTO=" + pronto.toStdString(), "QT_QPA_PLATFORM=offscreen"});
    std::vector<char *> e = vetor(ambiente);
    const std::string arquivoRegistro = registro.toStdString();
    const auto inicio = Relogio::now();

    Filho filho;
    filho.pid = ::fork();
    ASSERT_GE(filho.pid, 0);
    if (filho.pid == 0) {
        const int nulo = ::open("/dev/null", O_RDONLY);
        const int log = ::open(arquivoRegistro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nulo < 0 || log < 0) ::_exit(126);
        ::dup2(nulo, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execve(v[0], v.data(), e.data());
        ::_exit(127);
    }
    while (!QFile::exists(pronto) && filho.vivo() && Relogio::now() < inicio + std::chrono::seconds(40)) ::usleep(50 * 1000);
    ASSERT_TRUE(QFile::exists(pronto)) << "the main window never came up:\n" << conteudo(registro).toStdString();

    ASSERT_EQ(::kill(filho.pid, SIGTERM), 0);
    ASSERT_TRUE(filho.esperaFim(inicio + std::chrono::seconds(55))) << "siope ignored SIGTERM:\n"
                                                                    << conteudo(registro).toStdString();
    EXPECT_TRUE(WIFEXITED(filho.status)) << "ended by signal " << (WIFSIGNALED(filho.status) ? WTERMSIG(filho.status) : 0);
    EXPECT_EQ(filho.codigo(), 0) << conteudo(registro).toStdString();
}
