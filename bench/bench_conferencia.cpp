// The check of a SIOPE CSV (`siope-cli conferir`) on 8 MiB files, the largest it
// reads, of the lines that cost it most: deductions each of its own revenue nature
// (once scanned per deduction), deductions beside their revenues, expense lines with
// every amount rule, and the same file against itself as the previous bimester.
// Best of three runs each; the goal is under 2 s for each shape.
//   bench_conferencia
#include "Conferencia.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

QByteArray preenche(const std::function<QByteArray(int)> &linha)
{
    QByteArray out;
    out.reserve(conferencia::kTamanhoMaximo);
    for (int i = 0;; ++i) {
        const QByteArray l = linha(i);
        if (out.size() + l.size() > conferencia::kTamanhoMaximo) break;
        out += l;
    }
    return out;
}

QByteArray seis(int n)  // 8 digits as "XX.XX.XX.XX"
{
    const QByteArray d = QByteArray::number(10000000 + n % 90000000);
    return d.left(2) + '.' + d.mid(2, 2) + '.' + d.mid(4, 2) + '.' + d.mid(6, 2);
}

}  // namespace

int main()
{
    const struct {
        const char *nome;
        QByteArray csv;
        bool anterior;
    } casos[] = {
        {"deduções de valor zero, cada uma de uma receita",
         preenche([](int i) { return "V;1;1;4.95." + seis(i) + ";D;0,00;0,00;0,00\r\n"; }), false},
        {"receitas e suas deduções, alternadas", preenche([](int i) {
             return i % 2 ? "V;1;1;4.95." + seis(i / 2) + ";D;9999999999999,99;1,00;0,00\r\n"
                          : "V;1;1;4." + seis(i / 2) + ".00;R;1,00;9999999999999,99;0,00\r\n";
         }),
         false},
        {"despesas que passam por todas as regras", preenche([](int i) {
             return "V;1;" + QByteArray::number(1 + i % 999) + ";3." + seis(i) + ".00;D;4,00;3,00;2,00;1,00;0,00\r\n";
         }),
         false},
        {"deduções de valor zero contra o bimestre anterior",
         preenche([](int i) { return "V;1;1;4.95." + seis(i) + ";D;0,00;0,00;0,00\r\n"; }), true},
    };
    std::printf("%-55s %8s %8s %8s %9s\n", "arquivo de 8 MiB", "linhas", "achados", "ms", "meta 2 s");
    for (const auto &c : casos) {
        conferencia::Entrada e;
        e.csv = c.csv;
        if (c.anterior) e.anterior = c.csv;
        qint64 melhor = std::numeric_limits<qint64>::max();
        size_t achados = 0;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            achados = conferencia::confere(e).achados.size();
            melhor = std::min(melhor, t.elapsed());
        }
        std::printf("%-55s %8lld %8zu %8lld %9s\n", c.nome, qlonglong(c.csv.count('\n')), achados, qlonglong(melhor),
                    melhor < 2000 ? "ok" : "ACIMA");
    }
    return 0;
}
