#pragma once

#include "Table.h"

#include <QString>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace siope {

// Files kept in the current-year database, table XMLFORFILES (NOMEARQUIVO key,
// ARQUIVO blob holding a data packet). Each operation takes the path of a disk
// file; the key is its name without folder, upper-cased. A disk file found at the
// path is first imported into the store and renamed with the "_IMPORTADO_" prefix.
class XmlStore {
public:
    explicit XmlStore(db::Connection &conn);

    // The connection's shared transaction: when given and active, the store works
    // inside it (and commits or rolls it back as its apply does).
    void setSharedTransaction(db::Transaction *tr) { m_shared = tr; }

    static QString keyFor(const QString &path);
    static QString importedName(const QString &path);  // the path after the rename

    // XML_DB_EXISTE: true when a row for the key exists, after the import.
    bool exists(const QString &path);
    // SAVE_XML_DB: stores the table (merged) under the key; an empty table stores
    // nothing and renames nothing. Returns the apply's result.
    mem::ApplyResult save(mem::Table &table, const QString &path);
    // LOAD_XML_DB: fills the table from the stored row; without a row the table is
    // left as it was and the result is false.
    bool load(mem::Table &table, const QString &path);

    // The import of a disk file; a missing file does nothing. The file is renamed
    // whether the store succeeded or not, and never deleted.
    mem::ApplyResult importFile(const QString &path);

private:
    void openRow(mem::Table &row, const QString &key);
    mem::ApplyResult store(const QString &key, const QByteArray &bytes);
    static void renameImported(const QString &path);

    db::Connection &m_conn;
    db::Transaction *m_shared = nullptr;
};

}  // namespace siope
