#pragma once

// The entity search: every entity, ordered by name; on OK the caller reads EMPRESA
// and NOME of the current row.

#include "Table.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <memory>

class QPushButton;
class QTableView;

namespace db {
class Connection;
}
namespace mem {
class TableModel;
}

namespace reports::ui {

// The entities, loaded into `tabela` (EMPRESA, NOME, CODAUDESP).
void carregaEmpresas(db::Connection &conn, mem::Table &tabela);

// Striped rows and the selection colour of the lookup grids.
class DelegadoPesquisa : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override;
    static QColor corLinha(int linha);  // rows numbered from 0
};

class TFrmPesquisaEmpresa : public QDialog {
public:
    explicit TFrmPesquisaEmpresa(db::Connection &conn, QWidget *parent = nullptr);
    ~TFrmPesquisaEmpresa() override;

    mem::Table cdsLocEmpresa;
    // The column of the current row as text; empty when the grid is empty.
    QString campo(const QString &nome) const;
    int linhaAtual() const;

    QTableView *grid;
    QPushButton *btnOk, *btnCancela;

private:
    std::unique_ptr<mem::TableModel> m_modelo;
};

}  // namespace reports::ui
