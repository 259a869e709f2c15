#pragma once

// The parameter windows kept in the accounting database: funding-link groups, own
// resources, the funding-link search, the creche/pre-school marks of function 365,
// and the help of the expense-field picker.

#include "Parametros.h"

#include <QDialog>

#include <memory>

class QAbstractItemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {
class Tdm;
}
namespace mem {
class TableModel;
}

namespace generation::ui {

// Link groups (CADCLI.SIOPE_VINCULO).
class TFrmVinculo : public QDialog {
public:
    explicit TFrmVinculo(shell::Tdm &dm, QWidget *parent = nullptr);
    void FormShow();
    void btnSalvarClick();
    void btnApagarClick();

    QListWidget *lista;
    QPushButton *btnSalvar, *btnCancela, *btnApagar;

protected:
    void showEvent(QShowEvent *e) override;

private:
    shell::CheckList itens() const;
    shell::Tdm &m_dm;
};

// Own resources (FONCODIGO.VINCULADO).
class TfrmRecursos : public QDialog {
public:
    explicit TfrmRecursos(shell::Tdm &dm, QWidget *parent = nullptr);
    void FormShow();
    void btnSalvarClick();

    QListWidget *lista;
    QPushButton *btnSalvar, *btnCancela;

protected:
    void showEvent(QShowEvent *e) override;

private:
    shell::Tdm &m_dm;
};

// The funding-link search: on OK the caller reads the current row of cdsLocVinculo.
class TFrmPesquisaVinculo : public QDialog {
public:
    explicit TFrmPesquisaVinculo(shell::Tdm &dm, QWidget *parent = nullptr);
    ~TFrmPesquisaVinculo() override;

    void FormActivate();
    mem::Table cdsLocVinculo;
    int linhaAtual() const { return m_linha; }
    // VINGRUPO, VINCODIGO, VINGRUPONOME, VINCODIGONOME of the current row ("" when none).
    QString campo(const QString &nome) const;

    QTreeWidget *arvore;
    QPushButton *btnConfirmar, *btnCancelar;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void selecaoMudou();
    shell::Tdm &m_dm;
    int m_linha = -1;
    bool m_recarregando = false;
};

// Creche / pre-school marks of the lines of subfunction 365.
class TfrmEDInfantil : public QDialog {
public:
    explicit TfrmEDInfantil(shell::Tdm &dm, QWidget *parent = nullptr);
    ~TfrmEDInfantil() override;

    void FormShow();
    // A click on a grid cell (mark columns 0 and 1 toggle).
    void gridCellClick(int linha, int coluna);
    // Sends the pending marks; false when the database refused any (they stay pending).
    bool btnConfirmarClick();
    void btnSairClick();

    parametros::FuncaoInfantil dados;
    QTableView *grid;
    QPushButton *btnConfirmar, *btnSair;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;  // Esc: "Sair (Esc)"

private:
    shell::Tdm &m_dm;
    std::unique_ptr<QAbstractItemModel> m_modelo;
};

// Help of the expense-field picker.
class TfrmHelp : public QDialog {
public:
    explicit TfrmHelp(QWidget *parent = nullptr);
};

}  // namespace generation::ui
