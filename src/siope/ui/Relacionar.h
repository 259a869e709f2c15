#pragma once

// TFRelacionar, the relationship editor: one kind (revenue, deductions or expense)
// per opening, with the current-year page (BIM) and, when the next-year database
// opens, the next-year page (ANU). The work is done by siope::PaginaRelacionamento.

#include "Dialogos.h"
#include "Relacionamento.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace shell {
class Tdm;
}
namespace rep {
class Report;
class DataSource;
}

namespace siope::ui {

class ModeloEdicao;

class TFRelacionar : public QDialog {
public:
    TFRelacionar(shell::Tdm &dm, TipoRelacionamento tipo, QWidget *parent = nullptr);
    ~TFRelacionar() override;

    TipoRelacionamento tipo() const { return m_tipo; }
    PaginaAno paginaMostrada() const;
    PaginaRelacionamento &pagina(PaginaAno p) { return *m_paginas[size_t(p)]; }
    PaginaRelacionamento &paginaAtual() { return pagina(paginaMostrada()); }
    QTableView *grid(PaginaAno p) const { return m_grids[size_t(p)]; }
    QTableView *gridAtual() const { return grid(paginaMostrada()); }
    bool temPaginaSeguinte() const { return m_comSeguinte; }
    const QString &arquivoLayout() const { return m_arquivoLayout; }

    // Commands.
    void F2();
    void LimparCampo();
    void LimparTodos();
    void BitRelacionarClick();
    bool btnOKClick();  // false when the save left failed rows
    void btncancelarClick();
    void BntExportarClick();
    void BntImportarClick();
    void BntImprimirClick();

    // Replaced by tests: the file dialogs (an empty name cancels) and the printing.
    std::function<QString(bool exportar)> escolheArquivo;
    std::function<void(const rep::Report &, const rep::DataSource &)> imprime;

    bool PENDENTES = false;

    QLabel *lblTitulo;
    QTabWidget *pcAno;
    QPushButton *BitRelacionar, *BntExportar, *BntImportar, *BntImprimir, *btnOK, *btncancelar;
    QLabel *lblF2;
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
    void mudouPagina(int indice);
    void abrePagina(PaginaAno p);
    bool salva(PaginaAno p);
    bool carregaLayout();
    void vaiParaLinha(int linha);
    int linhaAtual() const;
    db::Connection &conexao(PaginaAno p);
    QString filtroContas() const;

    shell::Tdm &m_dm;
    TipoRelacionamento m_tipo;
    shell::ui::InterfaceQt m_ui;
    std::array<std::unique_ptr<PaginaRelacionamento>, 2> m_paginas;
    std::array<QTableView *, 2> m_grids{};
    std::array<ModeloEdicao *, 2> m_modelos{};
    Layout m_layout;
    QString m_arquivoLayout;
    int m_ano = 0;
    bool m_comSeguinte = false;
    bool m_mostrada = false;
    bool m_fechando = false;
    int m_indiceAnterior = 0;
};

}  // namespace siope::ui
