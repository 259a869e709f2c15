#pragma once

// Text clean-ups and SQL condition builders shared by the windows, the reports and
// the PCASP engine. Pure functions: no database, no user interface.

#include <QList>
#include <QString>

namespace shell {

// One entry of a check list, whatever widget shows it.
struct CheckItem {
    QString text;
    bool checked = false;
};
using CheckList = QList<CheckItem>;

// The characters "0" to "9" of the text, in order.
QString SoNumeros(const QString &text);
// Left-pads with "0" up to n characters; never shortens.
QString CompletaZeros(const QString &text, int n);
QString RemovePontos(const QString &text);
// Blanks become "_", which a LIKE pattern takes as any one character.
QString TrocaEspacos(const QString &text);
// Only "a".."z" are upper-cased; accented and other letters stay as they are.
QString MaiusculasAscii(const QString &text);

// Typed text as an SQL string literal: enclosed in single quotes, inner quotes doubled.
QString sqlTexto(const QString &text);
// Inner quotes doubled, without the enclosing quotes (for LIKE patterns built piecewise).
QString dobraAspas(const QString &text);

// "( field = 'a' or  field IS NULL)" over the checked items, in order; empty text
// when nothing is checked. Item texts are quoted safely.
QString FiltroCheckList(const CheckList &list, const QString &field);

// One " (Upper(field) like 'PATTERN')" per ";"-separated word, joined with " AND ";
// the first word must begin the value, the others may stand anywhere.
QString FiltroPalavras(const QString &field, const QString &text);

}  // namespace shell
