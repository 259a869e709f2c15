#pragma once

// TFLista, the SIOPE account picker: one layout file listed by code, narrowed by
// the start of the code and by words of the description; returns the current line.

#include <QDialog>

#include "Layout.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace mem {
class TableModel;
}

namespace siope::ui {

class TFLista : public QDialog {
public:
    explicit TFLista(QWidget *parent = nullptr);
    ~TFLista() override;

    // Set before showing.
    QString Arquivo;
    void defineTitulo(const QString &texto);
    void defineStatus(const QString &texto);
    // Narrows the list at once (the caller's pre-fill).
    void defineCodigo(const QString &codigo);

    // The current line after OK.
    QString codigoEscolhido() const;
    QString chaveEscolhida() const;
    bool listaVazia() const;

    // Re-reads the file and filters it by the two boxes.
    void Pesquisa();
    mem::Table &tabela() { return m_layout.table(); }

    QLabel *lblTitulo;
    QLineEdit *edCodigo;
    QLineEdit *edDescricao;
    QPushButton *btnPesquisa;
    QTableView *DBGrid1;
    QLabel *lblStatus;
    QPushButton *btnOK;
    QPushButton *btnVoltar;
    QPushButton *btnAjuda;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void carrega();
    void DBGrid1DblClick();
    int linhaAtual() const;

    Layout m_layout;
    mem::TableModel *m_modelo = nullptr;
    bool m_mostrada = false;
};

}  // namespace siope::ui
