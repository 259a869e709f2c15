#pragma once

// TFRelacionaSIOPE, the SIOPE field of each education expense line: the main
// window's child window (every line) or a modal window of the generation (only
// the lines of subfunctions 366 to 368, erro_366). The work is done by
// siope::RelacionaCampos.

#include "CamposSiope.h"

#include <QDialog>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;

namespace shell {
class Tdm;
}

namespace siope::ui {

class ModeloEdicao;

class TFRelacionaSIOPE : public QDialog {
public:
    explicit TFRelacionaSIOPE(shell::Tdm &dm, QWidget *parent = nullptr);
    ~TFRelacionaSIOPE() override;

    RelacionaCampos &edicao() { return m_edicao; }

    // Commands.
    void CamposSiope();  // F2
    void LimparCampo();
    void LimparTodos();
    bool btnSalvarClick();  // false when the save left failed rows
    void btnFecharClick();
    void BntExportarClick();
    void BntImportarClick();

    // The file dialogs (an empty name cancels); replaced by tests.
    std::function<QString(bool exportar)> escolheArquivo;

    bool PENDENTES = false;
    bool erro_366 = false;  // set by the caller before showing

    QLabel *lblTitulo;
    QTableView *DBGrid1;
    QGroupBox *grpInformacoes;
    QLabel *lblNomeGrupo, *lblDescricaoSiope, *lblSubfuncaoSiope;
    QLabel *lblF2;
    QPushButton *BntExportar, *BntImportar, *btnSalvar, *btnFechar;
    QStatusBar *StatusBar1;
    QLabel *lblStatus;
    QMenu *PopupMenu1;
    QAction *acLimparCampo, *acLimparTodos;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    bool salva();
    // Asks about unsaved changes; false when they could not be saved (stay open).
    bool podeFechar();
    void mostraInformacoes();
    void vaiParaLinha(int linha);
    int linhaAtual() const;

    shell::Tdm &m_dm;
    RelacionaCampos m_edicao;
    ModeloEdicao *m_modelo = nullptr;
    bool m_mostrada = false;
    bool m_fechando = false;
};

// Opens the editor modally on the lines of subfunctions 366 to 368 (the
// generation window's hand-off) and frees it when it closes.
void abreRelacionaSIOPE366(shell::Tdm &dm, QWidget *pai);

}  // namespace siope::ui
