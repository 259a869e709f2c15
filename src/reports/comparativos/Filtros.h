#pragma once

// Pieces shared by the comparative reports: how the text of a masked edit is laid
// out, the LIKE patterns built from it, and the WHERE text whose values travel as
// bound parameters (never inside the statement's text).

#include "Value.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace comparativos {

using Parametros = QList<QPair<QString, db::Value>>;

// Fixed condition texts and the parameters they name, in the order they were added.
class Condicoes {
public:
    // A fixed piece of SQL (only texts of this program, never typed text).
    void adiciona(const QString &termo) { m_termos << termo; }
    // A parameter with a fresh name; returns ":NAME" (texts: "CAST(:NAME AS VARCHAR(300))")
    // to write into a condition.
    QString parametro(const QString &base, const db::Value &valor);
    // " WHERE a AND b" or empty text; the OR list of codes follows as in the windows.
    QString where() const;
    const QStringList &termos() const { return m_termos; }
    const Parametros &parametros() const { return m_params; }
    // The codes OR-ed after the other conditions: " AND (" ... ")" or " WHERE (" ... ")".
    QString codigosOu;

private:
    QStringList m_termos;
    Parametros m_params;
};

// The text a masked edit shows for `digitado` under `mascara` ("99.999.9999" etc.:
// "9" and "#" take a digit, anything else is a literal). Typed characters fill the
// digit positions in order; a typed literal that matches the next literal is taken
// as it; a blank or "_" leaves its position blank. Unfilled positions read as
// blanks, as in the window. Returns false for a character the mask refuses or text
// longer than the mask.
bool aplicaMascara(const QString &digitado, const QString &mascara, QString &saida);

// The LIKE pattern of an edit's text: every blank becomes "_" (one character).
QString padraoLike(const QString &texto);

bool temDigito(const QString &texto);
// A whole number of at most 9 digits, trimmed; false otherwise.
bool numeroValido(const QString &texto, int *valor = nullptr);

// The part of a funding-source code entry before its first "-".
QString codigoDaEntrada(const QString &entrada);

}  // namespace comparativos
