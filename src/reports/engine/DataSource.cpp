#include "DataSource.h"

#include "Table.h"

namespace rep {

int TableSource::rowCount() const { return m_table.isOpen() ? m_table.rowCount() : 0; }
int TableSource::fieldIndex(const QString &name) const { return m_table.fieldIndex(name); }
db::Value TableSource::value(int row, int field) const { return m_table.value(row, field); }

}  // namespace rep
