#include "DataSource.h"

#include "Table.h"

namespace rep {

int TableSource::rowCount() const { return m_table.isOpen() ? m_table.rowCount() : 0; }
int TableSource::fieldIndex(const QString &name) const { return m_table.fieldIndex(name); }
db::Value TableSource::value(int row, int field) const { return m_table.value(row, field); }

QStringList TableSource::fieldNames() const
{
    QStringList names;
    for (const mem::FieldDef &f : m_table.fields())
        names << f.name;
    return names;
}

}  // namespace rep
