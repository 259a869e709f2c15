#pragma once

// Reading a file that someone else named (a layout, a stored path, a command-line
// argument): only a regular file, within a size, opened so that a pipe or a device
// in its place cannot block the program or feed it endlessly.

#include <QByteArray>
#include <QString>

#include <optional>

namespace mem {

enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket, Other };

// What `path` is, without following it into a read; Missing also when it cannot be looked at.
FileKind fileKind(const QString &path);

// "uma pasta", "um pipe (FIFO)", "um dispositivo"...: what a kind is, in Portuguese,
// for messages such as "X é uma pasta, não um arquivo".
QString fileKindName(FileKind kind);

struct RegularFileRead {
    std::optional<QByteArray> bytes;  // empty optional: not read
    FileKind kind = FileKind::Missing;
    bool tooLarge = false;  // a regular file of more than maxBytes (or grown past it while read)
    QString error;          // the system's reason, when a regular file could not be opened or read
};

// Opens without blocking (O_NONBLOCK), checks the opened file is regular, then reads
// at most maxBytes + 1 bytes. A file swapped for a FIFO after a check still cannot block.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);

}  // namespace mem
