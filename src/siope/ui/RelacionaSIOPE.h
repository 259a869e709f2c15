#pragma once

// TFRelacionaSIOPE, the SIOPE field of each education expense line: the main
// window's child window (every line) or a modal window of the generation (only
// the lines of subfunctions 366 to 368, erro_366). The work is done by
// siope::RelacionaCampos.

#include "CamposSiope.h"
#include "JanelaRelacionamento.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace shell {
class Tdm;
}

namespace siope::ui {

class ModeloEdicao;

class TFRelacionaSIOPE : public JanelaRelacionamento {
public:
    explicit TFRelacionaSIOPE(shell::Tdm &dm, QWidget *parent = nullptr);
    ~TFRelacionaSIOPE() override;

    RelacionaCampos &edicao() { return m_edicao; }

    // Commands.
    void CamposSiope();  // F2
    void LimparCampo() override;
    bool btnSalvarClick();  // false when the save left failed rows
    void btnFecharClick();
    void BntExportarClick();
    void BntImportarClick();

    bool erro_366 = false;  // set by the caller before showing

    QTableView *DBGrid1;
    QGroupBox *grpInformacoes;
    QLabel *lblNomeGrupo, *lblDescricaoSiope, *lblSubfuncaoSiope;
    QPushButton *BntExportar, *BntImportar, *btnSalvar, *btnFechar;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow() override;
    void comandoF2() override { CamposSiope(); }
    void comandoFechar() override { btnFecharClick(); }
    bool salva();
    // Asks about unsaved changes; false when they could not be saved (stay open).
    bool podeFechar();
    void mostraInformacoes();
    void vaiParaLinha(int linha) override;
    EdicaoCampo &edicaoMostrada() override { return m_edicao; }
    int linhaAtual() const;

    RelacionaCampos m_edicao;
    ModeloEdicao *m_modelo = nullptr;
};

// Opens the editor modally on the lines of subfunctions 366 to 368 (the
// generation window's hand-off) and frees it when it closes.
void abreRelacionaSIOPE366(shell::Tdm &dm, QWidget *pai);

}  // namespace siope::ui
