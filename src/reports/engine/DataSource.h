#pragma once

// What a report reads its rows from. The caller orders the rows; the engine walks
// them from first to last and breaks groups where a break field changes.
//
// Besides its rows, a source may offer named sources (the signatures, the header
// texts): an item bound to one prints its first row, or the row of the band that
// iterates it.

#include "Value.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace mem {
class Table;
}

namespace rep {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual int fieldIndex(const QString &name) const = 0;  // -1 when absent; any case
    virtual db::Value value(int row, int field) const = 0;
    // The fields by name, for the designer's lists; empty when the source cannot tell.
    virtual QStringList fieldNames() const { return {}; }
    // A named source (any case); null when there is none by that name.
    virtual const DataSource *source(const QString &) const { return nullptr; }
    virtual QStringList sourceNames() const { return {}; }
};

// The rows of an in-memory table in its current view (order and filter).
class TableSource : public DataSource {
public:
    explicit TableSource(const mem::Table &table) : m_table(table) {}
    int rowCount() const override;
    int fieldIndex(const QString &name) const override;
    db::Value value(int row, int field) const override;
    QStringList fieldNames() const override;

private:
    const mem::Table &m_table;
};

// Rows given as values, for small sources built by the caller (a header's texts).
class ValuesSource : public DataSource {
public:
    explicit ValuesSource(QStringList fields = {}) : m_fields(std::move(fields)) {}
    void addRow(std::vector<db::Value> row);  // missing values are null
    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString &name) const override;
    db::Value value(int row, int field) const override;
    QStringList fieldNames() const override { return m_fields; }

private:
    QStringList m_fields;
    std::vector<std::vector<db::Value>> m_rows;
};

// The report's rows (may be null: no rows) with named sources beside them. The
// sources are not owned: they must outlive the set.
class SourceSet : public DataSource {
public:
    explicit SourceSet(const DataSource *rows = nullptr) : m_rows(rows) {}
    // A blank name or one with a dot is refused (false): an item names "SOURCE.FIELD".
    bool add(const QString &name, const DataSource *source);
    int rowCount() const override { return m_rows ? m_rows->rowCount() : 0; }
    int fieldIndex(const QString &name) const override { return m_rows ? m_rows->fieldIndex(name) : -1; }
    db::Value value(int row, int field) const override { return m_rows ? m_rows->value(row, field) : db::Value(); }
    QStringList fieldNames() const override { return m_rows ? m_rows->fieldNames() : QStringList(); }
    const DataSource *source(const QString &name) const override;
    QStringList sourceNames() const override;

private:
    const DataSource *m_rows;
    std::vector<std::pair<QString, const DataSource *>> m_sources;
};

}  // namespace rep
