#pragma once

#include <QString>
#include <QTextStream>

namespace mem {

class Table;

struct PrintOptions {
    bool csv = false;      // ";"-separated with a header line, for spreadsheets
    bool fields = true;    // the field list before the rows (table form only)
};

// Writes a table as text: its fields (name, type, width) and its rows, with a
// change column when changes are pending.
void printTable(const Table &table, QTextStream &out, const PrintOptions &options = {});

// Loads a packet file and prints it. Throws mem::Error when the file cannot be read.
void printPacket(const QString &path, QTextStream &out, const PrintOptions &options = {});

}  // namespace mem
