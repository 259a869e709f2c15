#pragma once

// The enciphered form of a user code, as the product's user administration stores
// it in PERMISSAO.CODIGO. The permission queries compare that column with it.

#include <QString>

namespace shell {

class ICifraUsuario {
public:
    virtual ~ICifraUsuario() = default;
    virtual QString cifra(const QString &codigoUsuario) const = 0;
};

// Each UTF-8 byte of the code mixed with the key and its position, written as upper
// case hexadecimal: deterministic, so the same code always finds the same rows.
// Also used by whatever writes PERMISSAO rows (the demo database builder).
QString cifraCodigoUsuario(const QString &codigoUsuario, const QString &chave);

class CifraUsuario : public ICifraUsuario {
public:
    explicit CifraUsuario(QString chave) : m_chave(std::move(chave)) {}
    QString cifra(const QString &codigoUsuario) const override { return cifraCodigoUsuario(codigoUsuario, m_chave); }

private:
    QString m_chave;
};

}  // namespace shell
