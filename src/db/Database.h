#pragma once

// Our own small layer over the Firebird client. Nothing outside src/db includes a
// Firebird header: callers see connections, transactions, queries and db::Value.

#include "Value.h"

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace db {

// A failed database call. lines() holds the server's messages one per line, as isql
// prints them; the error translation of the program matches on these lines.
class Error : public std::runtime_error {
public:
    Error(QStringList lines, int sqlCode = 0, qint64 gdsCode = 0);
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(u'\n'); }
    int sqlCode() const { return m_sqlCode; }
    qint64 gdsCode() const { return m_gdsCode; }
    // The attachment is gone (server down, network cut, database shut down).
    bool isConnectionLost() const;
    // The call was cancelled: by interruptAll() or by a cancel of its connection.
    bool isInterrupted() const;

private:
    QStringList m_lines;
    int m_sqlCode;
    qint64 m_gdsCode;
};

struct ConnectParams {
    enum class Mode { Auto, Embedded, Remote };

    QString database;  // a local path (embedded) or "host[/port]:path" on a server
    QString user = QStringLiteral("SYSDBA");
    QString password;  // never logged or shown
    QString role;
    QString charset = QStringLiteral("WIN1252");
    int dialect = 3;
    Mode mode = Mode::Auto;  // Auto: a server when the database names one, else embedded

    static bool namesServer(const QString &database);
    bool remote() const;
};

// The embedded engine keeps its lock files in a shared directory; tests and
// private installations give it one of their own. Takes effect before the first attach.
void setLockDirectory(const QString &dir);

// The process is being stopped (an operator's signal): the statements running on
// every open connection are cancelled, and from now on every call that would reach
// the server (attach, transaction, prepare, execute, fetch, commit) fails at once
// with an Error whose isInterrupted() is true. Rollback and close still work, so
// the callers unwind as after any error. Callable from any thread, more than once.
void interruptAll();
bool interrupted();

// Ends the client and the embedded engine: the open attachments are cut and the
// engine's threads stop, waiting at most `timeoutMs`. For the very end of a
// process that then leaves with _exit: the engine's own clean-up inside exit()
// unloads its libraries while its threads may still run. No database call works
// afterwards. True when the engine stopped in time.
bool shutdownClient(unsigned timeoutMs);

struct TransactionOptions {
    enum class Isolation { ReadCommitted, Snapshot };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true;
    bool readOnly = false;
    bool wait = true;
    int lockTimeoutSeconds = 0;  // 0: wait without limit

    static TransactionOptions readWrite() { return {}; }
    static TransactionOptions report()
    {
        TransactionOptions o;
        o.readOnly = true;
        return o;
    }
};

class Transaction;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open(const ConnectParams &params);
    void close() noexcept;
    bool isOpen() const;
    const ConnectParams &params() const;

    // Stops the statement running on this connection from another thread; the
    // running call fails with the server's cancel error.
    void cancel();

    // Runs one statement in a transaction of its own and commits; returns affected rows.
    qint64 execute(const QString &sql, const QList<QPair<QString, Value>> &params = {});

    // Creates a new database file with the given parameters (user, charset, dialect).
    static void createDatabase(const ConnectParams &params, int pageSize = 16384);

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    std::unique_ptr<Impl> d;
};

class Transaction {
public:
    explicit Transaction(Connection &conn, const TransactionOptions &options = {});
    ~Transaction();  // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const;
    Connection &connection() const { return m_conn; }

    struct Impl;
    Impl *impl() const { return d.get(); }

private:
    Connection &m_conn;
    std::unique_ptr<Impl> d;
};

struct ColumnInfo {
    QString name;      // alias as the statement gives it
    QString field;     // underlying column name, if any
    QString relation;  // underlying table, if any
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    bool nullable = true;
};

// A prepared statement with named parameters (":NAME"; a name may repeat). For a
// SELECT, execute() opens the cursor and next() walks the rows.
class Query {
public:
    Query(Transaction &tr, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    QStringList parameterNames() const;
    void bind(const QString &name, const Value &value);  // every occurrence of the name
    void bindAll(const QList<QPair<QString, Value>> &params);

    void execute();
    bool next();
    void close();

    int columnCount() const;
    const ColumnInfo &column(int i) const;
    int columnIndex(const QString &name) const;  // -1 when absent
    // Values of the current row are made from the fetched buffer when first read.
    const Value &value(int i) const;
    const Value &value(const QString &name) const;  // throws db::Error for an unknown column
    const std::vector<Value> &row() const;
    bool isNull(int i) const;
    // A non-NULL text column of the current row as the server sent it, without
    // making a value: true with the bytes, UTF-8 or else Windows-1252 (as value()
    // reads them). False for NULL and for any other column.
    bool textBytes(int i, QByteArrayView &bytes, bool &utf8) const;

    bool isSelect() const;
    qint64 rowsAffected() const;
    QString plan() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Splits SQL with named parameters into the positional form the server takes.
// Names inside quotes and comments are left alone; EXECUTE BLOCK and PSQL bodies
// keep their ":variables".
struct ParsedSql {
    QString sql;             // with "?" in place of each name
    QStringList positional;  // the name at each "?"
};
ParsedSql parseNamedParameters(const QString &sql);

}  // namespace db
