#pragma once

// The findings of a CSV check: a summary line in the colour of the worst finding and
// a list with the line, field, account and message of each; shown under the status
// list after a generation and in the "Conferir arquivo" window.

#include "Conferencia.h"

#include <QWidget>

class QLabel;
class QTreeWidget;

namespace generation::ui {

class PainelConferencia : public QWidget {
    Q_OBJECT
public:
    explicit PainelConferencia(QWidget *parent = nullptr);

    // Shows a check; `copia` is the history copy a generation kept (empty: none).
    void mostra(const conferencia::Resultado &resultado, const QString &copia = QString());
    void limpa();

    QLabel *lblResumo;
    QLabel *lblArquivos;
    QTreeWidget *lstAchados;  // columns "", "Linha", "Campo", "Conta", "Ocorrência"
};

}  // namespace generation::ui
