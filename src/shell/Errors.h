#pragma once

// Outcomes that stop an operation. Each caller catches what it can act on; the
// application-wide handler shows Erro and ErroConversao, never the two last ones.

#include <QString>

#include <stdexcept>

namespace shell {

// An error whose text is meant for the user (a folder that cannot be created...).
class Erro : public std::runtime_error {
public:
    explicit Erro(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    const QString &texto() const { return m_texto; }

private:
    QString m_texto;
};

// Text that should have been a number or a date (a non-numeric "Ano", a bad MEXER).
class ErroConversao : public Erro {
public:
    using Erro::Erro;
    static ErroConversao inteiro(const QString &valor)
    {
        return ErroConversao(u'\'' + valor + QStringLiteral("' is not a valid integer value"));
    }
};

// The user has already been told why; the operation that asked stops without a
// further message (the missing next-year database).
class OperacaoCancelada : public std::exception {
public:
    const char *what() const noexcept override { return "operation cancelled"; }
};

// A fatal configuration error was shown and the user interface was told to end the
// program. Thrown so that no caller carries on while the program winds down.
class ProgramaFinalizado : public std::exception {
public:
    const char *what() const noexcept override { return "program ended after a fatal error"; }
};

// The program ended because another program holds one of the installation's
// databases for itself (the command line exits with its "in use" status).
class InstalacaoEmUso : public ProgramaFinalizado {
public:
    const char *what() const noexcept override { return "database held by another program"; }
};

// Reads an integer the way the configuration's year is read: optional sign and
// decimal digits; anything else raises ErroConversao.
int paraInteiro(const QString &texto);

}  // namespace shell
