#pragma once

// The records that stop a run for lack of their SIOPE relationship, listed so the
// user can see which ones to relate: the same conditions as the checks at the
// start of the run, one line per code.

#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace generation {

enum class TipoPendencia { Receita, Deducao, Despesa };

struct Pendencia {
    TipoPendencia tipo;
    bool exercicioSeguinte = false;
};

struct RegistroPendente {
    QString codigo, descricao, exercicio;
};

// Which stop a warning of the run is, from its text; none for any other message.
std::optional<Pendencia> pendenciaDaMensagem(const QString &texto);

// The unrelated records of one kind in the database of `conexao` (the year given
// is written in each line). At most `limite` lines; `truncado` tells whether more
// were left out.
QList<RegistroPendente> registrosSemRelacionamento(db::Connection &conexao, TipoPendencia tipo, const QString &estado,
                                                   const QString &exercicio, int limite = 5000,
                                                   bool *truncado = nullptr);

}  // namespace generation
