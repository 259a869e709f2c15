#include "Value.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace db {

namespace {
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}
}  // namespace

Decimal Decimal::fromString(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    Decimal d;
    bool good = !t.isEmpty();
    int i = 0;
    bool neg = false;
    if (good && (t[0] == u'-' || t[0] == u'+')) {
        neg = t[0] == u'-';
        ++i;
    }
    bool seenPoint = false, seenDigit = false;
    for (; good && i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            if (d.units > (INT64_MAX - 9) / 10) { good = false; break; }
            d.units = d.units * 10 + c.digitValue();
            if (seenPoint) --d.scale;
            seenDigit = true;
        } else if ((c == u'.' || c == u',') && !seenPoint) {
            seenPoint = true;
        } else {
            good = false;
        }
    }
    good = good && seenDigit;
    if (neg) d.units = -d.units;
    if (ok) *ok = good;
    return good ? d : Decimal{};
}

QString Decimal::toString() const
{
    const bool neg = units < 0;
    QString digits = QString::number(neg ? -(units) : units);
    if (scale < 0) {
        const int frac = -scale;
        if (digits.size() <= frac) digits = QString(frac - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - frac, u'.');
    } else if (scale > 0) {
        digits += QString(scale, u'0');
    }
    return neg ? u'-' + digits : digits;
}

double Decimal::toDouble() const
{
    // Through the decimal text, so 0.1 stays the double nearest to 0.1.
    return toString().toDouble();
}

Decimal Decimal::rescaled(int newScale) const
{
    if (newScale == scale) return *this;
    Decimal r{units, newScale};
    if (newScale < scale) {
        r.units = units * pow10(scale - newScale);
    } else {
        const qint64 div = pow10(newScale - scale);
        qint64 q = units / div, rem = units % div;
        if (std::llabs(rem) * 2 >= div) q += units < 0 ? -1 : 1;
        r.units = q;
    }
    return r;
}

bool Decimal::operator==(const Decimal &o) const
{
    const int s = std::min(scale, o.scale);
    return rescaled(s).units == o.rescaled(s).units;
}

QString Value::toString() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Text: return std::get<QString>(m_data);
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    case Kind::Decimal: return std::get<Decimal>(m_data).toString();
    case Kind::Double: return QString::number(std::get<double>(m_data), 'g', 17);
    case Kind::Date: return std::get<QDate>(m_data).toString(QStringLiteral("dd/MM/yyyy"));
    case Kind::Time: return std::get<QTime>(m_data).toString(QStringLiteral("HH:mm:ss"));
    case Kind::Timestamp:
        return std::get<QDateTime>(m_data).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Kind::Blob: return QString::fromLatin1(std::get<QByteArray>(m_data));
    case Kind::Boolean: return std::get<bool>(m_data) ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

qint64 Value::toInt64() const
{
    switch (kind()) {
    case Kind::Integer: return std::get<qint64>(m_data);
    case Kind::Decimal: return std::get<Decimal>(m_data).rescaled(0).units;
    case Kind::Double: return qint64(std::llround(std::get<double>(m_data)));
    case Kind::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case Kind::Text: return std::get<QString>(m_data).trimmed().toLongLong();
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Integer: return double(std::get<qint64>(m_data));
    case Kind::Decimal: return std::get<Decimal>(m_data).toDouble();
    case Kind::Double: return std::get<double>(m_data);
    case Kind::Boolean: return std::get<bool>(m_data) ? 1 : 0;
    case Kind::Text: return std::get<QString>(m_data).trimmed().toDouble();
    default: return 0;
    }
}

Decimal Value::toDecimal() const
{
    switch (kind()) {
    case Kind::Integer: return Decimal{std::get<qint64>(m_data), 0};
    case Kind::Decimal: return std::get<Decimal>(m_data);
    case Kind::Double: return Decimal::fromString(QString::number(std::get<double>(m_data), 'f', 8)).rescaled(-8);
    case Kind::Text: return Decimal::fromString(std::get<QString>(m_data));
    default: return {};
    }
}

QDate Value::toDate() const
{
    switch (kind()) {
    case Kind::Date: return std::get<QDate>(m_data);
    case Kind::Timestamp: return std::get<QDateTime>(m_data).date();
    case Kind::Text: return QDate::fromString(std::get<QString>(m_data).trimmed(), QStringLiteral("dd/MM/yyyy"));
    default: return {};
    }
}

QTime Value::toTime() const
{
    switch (kind()) {
    case Kind::Time: return std::get<QTime>(m_data);
    case Kind::Timestamp: return std::get<QDateTime>(m_data).time();
    default: return {};
    }
}

QDateTime Value::toDateTime() const
{
    switch (kind()) {
    case Kind::Timestamp: return std::get<QDateTime>(m_data);
    case Kind::Date: return QDateTime(std::get<QDate>(m_data), QTime(0, 0));
    default: return {};
    }
}

QByteArray Value::toBytes() const
{
    switch (kind()) {
    case Kind::Blob: return std::get<QByteArray>(m_data);
    case Kind::Text: return std::get<QString>(m_data).toUtf8();
    default: return {};
    }
}

bool Value::toBool() const
{
    switch (kind()) {
    case Kind::Boolean: return std::get<bool>(m_data);
    case Kind::Integer: return std::get<qint64>(m_data) != 0;
    case Kind::Text: {
        const QString t = std::get<QString>(m_data).trimmed().toUpper();
        return t == u"S" || t == u"T" || t == u"TRUE" || t == u"1";
    }
    default: return false;
    }
}

QVariant Value::toVariant() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Text: return std::get<QString>(m_data);
    case Kind::Integer: return std::get<qint64>(m_data);
    case Kind::Decimal: return std::get<Decimal>(m_data).toDouble();
    case Kind::Double: return std::get<double>(m_data);
    case Kind::Date: return std::get<QDate>(m_data);
    case Kind::Time: return std::get<QTime>(m_data);
    case Kind::Timestamp: return std::get<QDateTime>(m_data);
    case Kind::Blob: return std::get<QByteArray>(m_data);
    case Kind::Boolean: return std::get<bool>(m_data);
    }
    return {};
}

Value Value::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QTime: return v.toTime();
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QByteArray: return v.toByteArray();
    case QMetaType::Bool: return v.toBool();
    default: return v.toString();
    }
}

}  // namespace db
