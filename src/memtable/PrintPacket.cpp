#include "PrintPacket.h"

#include "Table.h"

namespace mem {

namespace {

QString typeText(const FieldDef &f)
{
    QString t = packetTypeName(f.type);
    if (f.type == FieldType::Memo || f.type == FieldType::WideMemo || (f.type == FieldType::Blob && !f.subType.isEmpty()))
        t += u' ' + (f.type == FieldType::Memo ? QStringLiteral("Text") : f.type == FieldType::WideMemo ? QStringLiteral("WideText") : f.subType);
    if (f.type == FieldType::Fixed || f.type == FieldType::FixedFMT) t += QStringLiteral("(%1,%2)").arg(f.width).arg(f.decimals);
    else if (f.width > 0) t += QStringLiteral("(%1)").arg(f.width);
    if (f.required) t += QStringLiteral(" required");
    if (f.readOnly) t += QStringLiteral(" readonly");
    return t;
}

QString stateText(RowState s)
{
    switch (s) {
    case RowState::Inserted: return QStringLiteral("inserted");
    case RowState::Modified: return QStringLiteral("modified");
    case RowState::Deleted: return QStringLiteral("deleted");
    default: return {};
    }
}

QString cell(const Table &t, int row, int f)
{
    if (t.field(f).type == FieldType::Nested) {
        const Table *n = t.nested(row, f);
        return n ? QStringLiteral("(%1 rows)").arg(n->rowCount()) : QString();
    }
    QString s = displayText(t.field(f), t.value(row, f));
    s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    return s;
}

QString csvQuote(const QString &s)
{
    if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r')) return s;
    return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

void printTable(const Table &t, QTextStream &out, const PrintOptions &o)
{
    const bool changes = t.changeCount() > 0;
    const int nf = t.fieldCount(), nr = t.rowCount();
    QStringList header;
    if (changes) header << QStringLiteral("(change)");
    for (int f = 0; f < nf; ++f) header << t.field(f).name;

    if (o.csv) {
        QStringList h;
        for (const QString &s : header) h << csvQuote(s);
        out << h.join(u';') << '\n';
        for (int r = 0; r < nr; ++r) {
            QStringList line;
            if (changes) line << stateText(t.rowState(r));
            for (int f = 0; f < nf; ++f) {
                const db::Value &v = t.field(f).type == FieldType::Nested ? db::Value() : t.value(r, f);
                line << csvQuote(v.kind() == db::Value::Kind::Double ? QString::number(v.toDouble(), 'g', 17) : cell(t, r, f));
            }
            out << line.join(u';') << '\n';
        }
        return;
    }

    if (o.fields) {
        out << "Fields (" << nf << "):\n";
        int w = 0;
        for (int f = 0; f < nf; ++f) w = std::max(w, int(t.field(f).name.size()));
        for (int f = 0; f < nf; ++f) out << "  " << t.field(f).name.leftJustified(w) << "  " << typeText(t.field(f)) << '\n';
        for (const auto &p : t.packetParams()) out << "  param " << p.first << " = " << p.second << '\n';
        out << "Rows (" << nr << (changes ? QStringLiteral(", %1 pending changes").arg(t.changeCount()) : QString()) << "):\n";
    }
    std::vector<QStringList> rows;
    rows.reserve(size_t(nr));
    std::vector<int> widths;
    for (const QString &h : header) widths.push_back(int(h.size()));
    for (int r = 0; r < nr; ++r) {
        QStringList line;
        if (changes) line << stateText(t.rowState(r));
        for (int f = 0; f < nf; ++f) line << cell(t, r, f);
        for (int c = 0; c < line.size(); ++c) widths[size_t(c)] = std::min(60, std::max(widths[size_t(c)], int(line[c].size())));
        rows.push_back(line);
    }
    auto emitLine = [&](const QStringList &line) {
        QString s;
        for (int c = 0; c < line.size(); ++c) {
            QString v = line[c];
            if (v.size() > 60) v = v.left(59) + QChar(0x2026);
            const bool right = c >= (changes ? 1 : 0) && isNumericType(t.field(c - (changes ? 1 : 0)).type);
            s += (right ? v.rightJustified(widths[size_t(c)]) : v.leftJustified(widths[size_t(c)]));
            if (c + 1 < line.size()) s += QStringLiteral(" | ");
        }
        while (s.endsWith(u' ')) s.chop(1);
        out << s << '\n';
    };
    emitLine(header);
    QStringList rule;
    for (int w : widths) rule << QString(w, u'-');
    out << rule.join(QStringLiteral("-+-")) << '\n';
    for (const QStringList &line : rows) emitLine(line);
}

void printPacket(const QString &path, QTextStream &out, const PrintOptions &options)
{
    Table t(path);
    t.loadFromFile(path);
    printTable(t, out, options);
}

}  // namespace mem
