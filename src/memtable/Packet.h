#pragma once

#include <QByteArray>
#include <QString>

namespace mem {

class Table;

// Client-dataset XML data packets.
//
// Reading is a tolerant tokenizer, not an XML parser: the plain variant carries raw
// Windows-1252 bytes without an encoding declaration, which strict parsers refuse.
// Encoding: a BOM means UTF-8 (or UTF-16 for its BOMs); otherwise the bytes are read
// as UTF-8 when they are valid UTF-8 and the declaration does not name another
// encoding, else as Windows-1252. Unmerged packets (RowState, CHANGE_LOG) load
// with their changes pending. Throws mem::Error (Packet kind) with a clear text for
// files that are not packets (binary form, other XML dataset formats, anything else).
void readPacket(const QByteArray &bytes, Table &into);

// The UTF-8 variant, merged, on one line after the XML declaration and two blanks.
QByteArray writePacket(const Table &table);

}  // namespace mem
