#pragma once

// The panel the generation window shows after a run: where the CSV file went, how
// many lines and bytes it holds, the lines of each sheet, and the two things a
// user does next (open its folder, copy its path). It stays until the next run.

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QUrl;

namespace generation::ui {

// One line of the status list as the run left it: its caption and the number in
// "Ocorrência" (-1 when the line has none).
struct LinhaStatus {
    QString texto;
    qint64 ocorrencia = -1;
};

struct ContagemPlanilha {
    QString texto;
    qint64 linhas = 0;
    bool parte = false;  // a part of the file ("Receita", "Despesa"); else a sheet of the part above
};

// What the file holds: the lines each writing pass wrote ("Receita", "Despesa"),
// and under "Despesa" the rows of each of its sheets. The expense sheets report the
// rows gathered so far (each count includes the sheets before it); the revenue
// balances overlap each other and the written lines, so they are left out.
QList<ContagemPlanilha> contagensPorPlanilha(const QList<LinhaStatus> &status);

// "Abrir pasta": opens the folder with the system's file manager; false when none
// opened it.
using AbreUrl = bool (*)(const QUrl &);

// Lines of a text file (a last line without its line break counts too), or -1
// when it cannot be read.
qint64 contaLinhas(const QString &arquivo);

class PainelResultado : public QFrame {
    Q_OBJECT
public:
    explicit PainelResultado(QWidget *parent = nullptr);

    // Fills the panel from the file written and the status list, and shows it.
    void mostra(const QString &arquivo, const QList<LinhaStatus> &status);

    QString arquivo() const { return m_arquivo; }
    qint64 linhas() const { return m_linhas; }
    qint64 bytes() const { return m_bytes; }

    QLineEdit *lblArquivo;  // read-only: a long path scrolls instead of widening the window
    QLabel *lblTamanho;
    QTreeWidget *lstPlanilhas;
    QPushButton *btnAbrirPasta;
    QPushButton *btnCopiarCaminho;
    QPushButton *btnFechar;

    // How the folder is opened (tests replace the system's way).
    static void defineAbreUrl(AbreUrl abre);
    void abrePasta();

signals:
    void caminhoCopiado(const QString &caminho);

private:
    QString m_arquivo;
    qint64 m_linhas = 0, m_bytes = 0;
};

}  // namespace generation::ui
