#pragma once

// Value types of the engine's classification codes.

#include <QString>

namespace pcasp {

// An expense economic category, "3.1.90.11.00.01.02": category, group, modality,
// element, breakdown, and every further part joined into the sub-breakdown.
struct TCatec {
    QString Categoria;
    QString Grupo;
    QString Modalidade;
    QString Elemento;
    QString Desdobro;
    QString Subdesdobro;

    static TCatec Create(const QString &valor);
    // The parts joined with "."; breakdown and sub-breakdown only when not empty.
    QString ToString() const;
    // The five parts without separator, then the sub-breakdown or, when it is empty,
    // the state's default sub-breakdown.
    QString ToString(const QString &uf, const QString &exercicio) const;
    static QString subdesdobroPadrao(const QString &uf);
};

// A revenue classification code, cut to the length each state uses in each year.
struct TCodre {
    QString Codre;

    static int digitos(const QString &uf, int ano);
    QString ToString(const QString &uf, const QString &exercicio) const;
};

}  // namespace pcasp
