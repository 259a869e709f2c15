#pragma once

// The statement of the print log viewer: the rows of LOGIMPRESSAO printed by this
// module (optionally by one window), narrowed by description, user and dates, newest
// first. Typed texts and dates are bound parameters.

#include "Filtros.h"

#include <QString>

namespace comparativos {

struct FiltroLogImpressao {
    QString origem;     // the calling window's name; blank: every window
    QString descricao;  // contained in DESCRICAO (trimmed)
    QString usuario;    // contained in USUARIO (trimmed)
    QString de, ate;    // "dd/mm/yyyy" as the date fields show them; "  /  /    " when empty
};

struct ConsultaLog {
    QString sql;
    Parametros params;
    QString erro;  // not empty: a date field holds no valid date; nothing to run
};

inline const QString kSistemaLog = QStringLiteral("ZELT8");

// Both dates filled: DATA between them; only the first: DATA on that day; only the
// second: no date condition.
ConsultaLog consultaLogImpressao(const FiltroLogImpressao &filtro);

}  // namespace comparativos
