// Start-up of the desktop program against two floors: a bare Qt window, and the
// same window after the two databases were opened and read once as the session
// does (bench_janela_bancos: the embedded engine's own start-up and attaches). Each
// started in turn (offscreen), timed from the start to the window being up (the ready file) and,
// after SIGTERM, to the process's end; whole processes, wall and CPU time (user +
// system, from the kernel's accounting of the child). Prints medians and the
// median of the pair-by-pair ratios.
//   bench_inicio INSTALACAO [RODADAS=15]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Medida {
    double parede = 0, cpu = 0;
};

Medida roda(const std::vector<std::string> &args, const std::string &pronto)
{
    ::unlink(pronto.c_str());
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("SIOPE_TESTE_ARQUIVO_PRONTO", pronto.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char *> v;
        for (const auto &a : args) v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    struct stat st {};
    int status = 0;
    struct rusage uso {};
    while (::stat(pronto.c_str(), &st) != 0) {
        if (::wait4(pid, &status, WNOHANG, &uso) == pid) {
            std::fprintf(stderr, "%s ended before its window was up (status %d)\n", args[0].c_str(), status);
            std::exit(1);
        }
        ::usleep(1000);
    }
    ::kill(pid, SIGTERM);
    ::wait4(pid, &status, 0, &uso);
    Medida m;
    m.parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    m.cpu = uso.ru_utime.tv_sec + uso.ru_utime.tv_usec / 1e6 + uso.ru_stime.tv_sec + uso.ru_stime.tv_usec / 1e6;
    return m;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INSTALACAO [RODADAS]\n", argv[0]);
        return 2;
    }
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string pronto = "/tmp/bench_inicio." + std::to_string(::getpid());
    const std::vector<std::string> siope{SIOPE_APP, "--instalacao", argv[1], "--usuario", "MASTER", "--codigo", "0001"};
    const std::vector<std::string> nua{JANELA_NUA};
    const std::vector<std::string> bancos{JANELA_BANCOS, argv[1]};
    roda(siope, pronto);  // warm-up: the files in the page cache
    roda(nua, pronto);
    roda(bancos, pronto);
    std::vector<Medida> s, n, b;
    for (int i = 0; i < rodadas; ++i) {
        s.push_back(roda(siope, pronto));
        n.push_back(roda(nua, pronto));
        b.push_back(roda(bancos, pronto));
    }
    ::unlink(pronto.c_str());
    auto coluna = [](const std::vector<Medida> &v, double Medida::*m) {
        std::vector<double> r;
        for (const Medida &x : v) r.push_back(x.*m);
        return mediana(r);
    };
    // The median of the run-by-run ratios of siope over a floor.
    auto razao = [&s](const std::vector<Medida> &piso, double Medida::*m) {
        std::vector<double> r;
        for (size_t i = 0; i < s.size(); ++i)
            if (piso[i].*m > 0) r.push_back(s[i].*m / (piso[i].*m));
        return r.empty() ? 0.0 : mediana(r);
    };
    std::printf("start-up to the main window and out, %d runs in turn (medians)\n", rodadas);
    std::printf("  siope                        wall %.3f s  cpu %.3f s\n", coluna(s, &Medida::parede),
                coluna(s, &Medida::cpu));
    std::printf("  bare window                  wall %.3f s  cpu %.3f s   siope/it: wall %.2fx cpu %.2fx\n",
                coluna(n, &Medida::parede), coluna(n, &Medida::cpu), razao(n, &Medida::parede), razao(n, &Medida::cpu));
    std::printf("  bare window + both databases wall %.3f s  cpu %.3f s   siope/it: wall %.2fx cpu %.2fx\n",
                coluna(b, &Medida::parede), coluna(b, &Medida::cpu), razao(b, &Medida::parede), razao(b, &Medida::cpu));
    return 0;
}
