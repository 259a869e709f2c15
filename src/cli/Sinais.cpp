#include "Sinais.h"

#include "InterfaceTerminal.h"

#include "Database.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cli::sinais {

namespace {

sigset_t conjunto()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
}

// Runs before the libraries' initialisers and before main, while the process has
// one thread: every thread started later inherits the mask. What comes before
// this (the loader mapping the libraries) ends the process by the signal itself,
// with nothing written yet.
void bloqueiaAntesDoMain(int, char **, char **)
{
    const sigset_t s = conjunto();
    ::sigprocmask(SIG_BLOCK, &s, nullptr);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*g_antesDoMain)(int, char **, char **) = &bloqueiaAntesDoMain;

// Held while a signal is taken from the descriptor and recorded, so that the end
// either sees the watcher's record or takes the signal itself, never neither.
std::mutex g_mutex;
std::atomic<int> g_sinal{0};
std::atomic<bool> g_gravou{false};
std::atomic<bool> g_saiAoSinal{false};
bool g_encerrando = false;
int g_fd = -1;
// The messages as bytes, for the watcher may write one from its own thread.
QByteArray g_antes = QByteArrayLiteral("Operação interrompida.\n");
QByteArray g_depois = g_antes;

// One pending signal, or 0. Under g_mutex.
int tomaPendente()
{
    if (g_fd < 0) return 0;
    signalfd_siginfo si{};
    const ssize_t n = ::read(g_fd, &si, sizeof si);
    return n == ssize_t(sizeof si) ? int(si.ssi_signo) : 0;
}

void escreve(const QByteArray &b)
{
    const char *p = b.constData();
    qsizetype resta = b.size();
    while (resta > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, size_t(resta));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        resta -= n;
    }
}

void vigia()
{
    pollfd f{g_fd, POLLIN, 0};
    for (;;) {
        if (::poll(&f, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        int s = 0;
        int anterior = 0;
        {
            const std::lock_guard<std::mutex> lock(g_mutex);
            if (g_encerrando) return;
            s = tomaPendente();
            if (s == 0) continue;
            g_sinal.compare_exchange_strong(anterior, s);
        }
        if (anterior != 0 || g_saiAoSinal.load()) {
            // Nothing to unwind, or a second signal while the first is being
            // honoured: the operator insists. The earlier files are only ever
            // replaced by a rename, so leaving now keeps them whole.
            const int primeiro = anterior != 0 ? anterior : s;
            escreve(g_gravou.load() ? g_depois : g_antes);
            ::_exit(128 + primeiro);
        }
        db::interruptAll();
    }
}

}  // namespace

void inicia()
{
    const sigset_t s = conjunto();
    ::pthread_sigmask(SIG_BLOCK, &s, nullptr);
    g_fd = ::signalfd(-1, &s, SFD_CLOEXEC | SFD_NONBLOCK);
    if (g_fd < 0) {
        // Without the descriptor the signals would stay blocked and go unseen.
        ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
        return;
    }
    std::thread(vigia).detach();
}

int recebido() { return g_sinal.load(); }

const std::atomic<int> &marca() { return g_sinal; }

void verifica()
{
    if (g_sinal.load() != 0) throw Interrompido();
}

void defineMensagens(const QString &antes, const QString &depois)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_antes = antes.toUtf8() + '\n';
    g_depois = depois.toUtf8() + '\n';
}

void gravou() { g_gravou.store(true); }

void saiAoSinal() { g_saiAoSinal.store(true); }

void encerra(int codigo)
{
    // The connections are closed by now (their owners are gone). The engine stops
    // here, while the process still runs: inside exit() its clean-up would unload
    // its libraries with its threads still running.
    db::shutdownClient(10000);
    int s = 0;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_encerrando = true;
        if (g_sinal.load() == 0)
            if (const int p = tomaPendente()) g_sinal.store(p);
        s = g_sinal.load();
    }
    erro().flush();
    std::fflush(nullptr);
    if (s != 0) {
        // A progress bar on a terminal is cleared first.
        if (::isatty(STDERR_FILENO) == 1) escreve(QByteArrayLiteral("\r\033[K"));
        escreve(g_gravou.load() ? g_depois : g_antes);
        codigo = 128 + s;
    }
    // Closed before leaving: whoever reads them sees the end at the moment after
    // which a signal can no longer be taken.
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    ::_exit(codigo);
}

}  // namespace cli::sinais
