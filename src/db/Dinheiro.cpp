#include "Dinheiro.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace db {

Arredondado arredonda(double valor, int casas)
{
    casas = std::clamp(casas, 0, 20);
    Arredondado r;
    if (!std::isfinite(valor) || valor == 0) {
        r.digitos = QStringLiteral("0");
        if (casas > 0) r.digitos += u'.' + QString(casas, u'0');
        return r;
    }
    char buf[64];
    // The shortest text that reads back as the double is, when it has 15 significant
    // digits or fewer, the 15-digit text as well: the double lies within half its last
    // bit of it, far closer than half a step of the 15th digit. It is much cheaper to
    // make, and amounts read from the database mostly have one.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific);
    if (std::find(buf, res.ptr, 'e') - buf > 16)  // "d." and more than 14 digits
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
    const std::string_view texto(buf, size_t(res.ptr - buf));  // d[.ddd]e[+-]x
    const size_t e = texto.find('e');
    std::string digitos;  // the 15 significant digits
    for (size_t i = 0; i < e; ++i)
        if (texto[i] != '.') digitos += texto[i];
    int expoente = 0;
    std::from_chars(texto.data() + e + 1 + (texto[e + 1] == '+' ? 1 : 0), texto.data() + texto.size(), expoente);

    // Digits kept: the integer ones and the decimals; the next one decides.
    const int mantidos = expoente + 1 + casas;
    std::string unidades;  // the value in units of the last decimal kept
    if (mantidos <= 0) {
        unidades = (mantidos == 0 && digitos[0] >= '5') ? "1" : "0";
    } else if (size_t(mantidos) >= digitos.size()) {
        unidades = digitos + std::string(size_t(mantidos) - digitos.size(), '0');
    } else {
        unidades = digitos.substr(0, size_t(mantidos));
        if (digitos[size_t(mantidos)] >= '5') {
            int i = int(unidades.size()) - 1;
            for (; i >= 0 && unidades[size_t(i)] == '9'; --i) unidades[size_t(i)] = '0';
            if (i >= 0)
                ++unidades[size_t(i)];
            else
                unidades.insert(unidades.begin(), '1');
        }
    }
    if (unidades.size() < size_t(casas) + 1) unidades.insert(0, size_t(casas) + 1 - unidades.size(), '0');
    size_t zeros = 0;  // one integer digit at least, no leading zeros
    while (zeros + size_t(casas) + 1 < unidades.size() && unidades[zeros] == '0') ++zeros;
    std::string texto10 = unidades.substr(zeros, unidades.size() - size_t(casas) - zeros);
    if (casas > 0) texto10.append(1, '.').append(unidades, unidades.size() - size_t(casas), size_t(casas));
    r.digitos = QString::fromLatin1(texto10.data(), qsizetype(texto10.size()));
    r.negativo = valor < 0 && unidades.find_first_not_of('0') != std::string::npos;
    return r;
}

QString valorBr(double valor, int casas, bool milhares)
{
    const Arredondado a = arredonda(valor, casas);
    const qsizetype ponto = a.digitos.indexOf(u'.');
    const QString inteiro = ponto < 0 ? a.digitos : a.digitos.left(ponto);
    QString out;
    if (a.negativo) out += u'-';
    const qsizetype n = inteiro.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (milhares && k > 0 && (n - k) % 3 == 0) out += u'.';
        out += inteiro[k];
    }
    if (ponto >= 0) out += u',' + a.digitos.mid(ponto + 1);
    return out;
}

double valorArredondado(double valor, int casas)
{
    const Arredondado a = arredonda(valor, casas);
    const QByteArray t = a.digitos.toLatin1();
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return a.negativo ? -v : v;
}

}  // namespace db
