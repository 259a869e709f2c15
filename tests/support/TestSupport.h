#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Folder of the repository and of generated test data.
QString sourceDir();
QString dataDir();

// A fresh embedded database in a temporary folder, deleted with the object.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString &name = QStringLiteral("scratch.fdb"));
    db::ConnectParams params() const;
    QString path() const { return m_path; }
    // Runs each statement of the list in order, committing after each one.
    void exec(const QStringList &statements);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The private test server started by scripts/fbserver.sh; empty when not running.
struct TestServer {
    QString dir;
    int port = 0;
    bool running() const { return port > 0; }
    QString address() const { return QStringLiteral("127.0.0.1/%1").arg(port); }
    static TestServer find();
};

}  // namespace testsupport

namespace testsupport {

// The demo installation built by scripts/build-demo.sh for this test run.
struct Demo {
    static QString installation();  // .../ZELT_8
    static QString yearDatabase(int year);
    static QString pcaspDatabase();
    static db::ConnectParams params(int year);
    // Statements relating one revenue line and one expense category to accounts the
    // demo's SIOPE charts lack (41999991100, 33390149900), for tests of the left-out
    // lists, their offers and reports; run them on a copy's databases of both years.
    static QStringList contasForaDosLeiautes();
};

}  // namespace testsupport
