#pragma once

// What a report reads its rows from. The caller orders the rows; the engine walks
// them from first to last and breaks groups where a break field changes.

#include "Value.h"

#include <QString>
#include <QStringList>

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

}  // namespace rep
