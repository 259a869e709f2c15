#pragma once

// The grid of an in-memory edited column (EdicaoCampo): a table model over its
// table that never edits in place (the window sets the value), re-orders by a
// column when its title is clicked, and the drawing the relationship editors
// share: stripes, light red for an edited value that is empty or not valid, and
// the current row in orange and bold.

#include "EdicaoCampo.h"
#include "TableModel.h"

#include <QStyledItemDelegate>

#include <functional>

namespace siope::ui {

class ModeloEdicao : public mem::TableModel {
public:
    // Marks an edited value that must be drawn light red.
    static constexpr int InvalidoRole = Qt::UserRole + 10;

    ModeloEdicao(EdicaoCampo &edicao, QObject *parent = nullptr);

    // Columns by field name, with their titles.
    void defineColunas(const QStringList &campos, const QStringList &titulos);
    const QStringList &campos() const { return m_campos; }
    int colunaEditada() const { return m_campos.indexOf(m_edicao.definicao().campo); }

    // Whether a non-empty value is valid (for instance a relatable account of the
    // layout file); unset: only an empty value is marked.
    void defineValidacao(std::function<bool(const QString &)> valido);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    EdicaoCampo &m_edicao;
    QStringList m_campos;
    std::function<bool(const QString &)> m_valido;
};

class PinturaEdicao : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The current row's edited cell turns orange too, unless it is marked light red.
    bool laranjaNaEditada = false;
    void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &idx) const override;
};

}  // namespace siope::ui
