#pragma once

// "Conferir arquivo": checks a SIOPE CSV the user picks (by default the last one
// generated) against the layout files and, when given, the previous bimester's file
// (the file dialog opens in the history of generated files).

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace shell {
class Tdm;
}

namespace generation::ui {

class PainelConferencia;

class TfrmConferirArquivo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConferirArquivo(shell::Tdm &dm, QWidget *parent = nullptr);

    void btnConferirClick();

    QLineEdit *edArquivo;
    QToolButton *btnArquivo;
    QLineEdit *edAnterior;
    QToolButton *btnAnterior;
    QPushButton *btnConferir;
    QPushButton *btnFechar;
    PainelConferencia *painel;

private:
    void escolhe(QLineEdit *destino, const QString &titulo, const QString &pasta);
    shell::Tdm &m_dm;
};

}  // namespace generation::ui
