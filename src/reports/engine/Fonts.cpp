#include "Fonts.h"

#include <QGlyphRun>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace rep {

QImage imageDevice(double dpi)
{
    QImage img(1, 1, QImage::Format_ARGB32);
    const int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

QFont makeFont(const FontSpec &spec, double pointSize)
{
    QFont f;
    // Layouts may name fonts this machine lacks; fall back to the one we ship with.
    QStringList families{spec.family};
    if (spec.family.compare(QLatin1String("DejaVu Sans"), Qt::CaseInsensitive) != 0)
        families << QStringLiteral("DejaVu Sans");
    families << QStringLiteral("Liberation Sans") << QStringLiteral("Sans Serif");
    f.setFamilies(families);
    f.setPointSizeF(pointSize > 0 ? pointSize : 1);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    // Unhinted glyphs scale linearly, so widths measured once hold on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {

const QImage &referenceDevice()
{
    thread_local QImage device = imageDevice(kReferenceDpi);
    return device;
}

struct ReferenceFont {
    QFontMetricsF metrics;
    QFont font;
    std::shared_ptr<const CharShaper> shaper;  // made when first asked for
};

ReferenceFont &referenceFont(const FontSpec &spec)
{
    // Layouts ask for a handful of fonts, item after item: the last few are found
    // without making the key.
    struct Recent {
        FontSpec spec;
        std::shared_ptr<ReferenceFont> font;
    };
    thread_local std::array<Recent, 8> recent;
    thread_local size_t next = 0;
    for (const Recent &r : recent)
        if (r.font && r.spec.size == spec.size && r.spec.bold == spec.bold && r.spec.italic == spec.italic &&
            r.spec.underline == spec.underline && r.spec.family == spec.family)
            return *r.font;
    thread_local QHash<QString, std::shared_ptr<ReferenceFont>> cache;
    const QString key = spec.family + u'|' + QString::number(spec.size) + u'|' + QChar(spec.bold ? u'b' : u'-') +
                        QChar(spec.italic ? u'i' : u'-') + QChar(spec.underline ? u'u' : u'-');
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont font = makeFont(spec, spec.size);
        it = cache.insert(
            key, std::make_shared<ReferenceFont>(ReferenceFont{QFontMetricsF(font, &referenceDevice()), font, {}}));
    }
    recent[next] = {spec, *it};
    next = (next + 1) % recent.size();
    return **it;
}

qint64 toFixed(double px, bool *exact)
{
    const double units = px * 64;
    const qint64 n = std::llround(units);
    if (std::abs(units - double(n)) > 1e-6) *exact = false;
    return n;
}

}  // namespace

const QFontMetricsF &referenceMetrics(const FontSpec &spec) { return referenceFont(spec).metrics; }

const CharShaper &referenceShaper(const FontSpec &spec)
{
    ReferenceFont &f = referenceFont(spec);
    if (!f.shaper) f.shaper = CharShaper::of(f.font, &referenceDevice());
    return *f.shaper;
}

ShapedLine shapeLine(const QString &text, const QFont &font, const QPaintDevice *device)
{
    ShapedLine shaped;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return shaped;
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    const QPointF start(line.x(), line.y() + line.ascent());
    shaped.runs = layout.glyphRuns();
    for (QGlyphRun &run : shaped.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &pt : positions) pt -= start;
        run.setPositions(positions);
    }
    shaped.advance = line.horizontalAdvance();
    shaped.naturalWidth = line.naturalTextWidth();
    return shaped;
}

double referenceAdvance(const FontSpec &spec, QStringView text)
{
    double w = 0;
    if (referenceShaper(spec).advance(text, &w)) return w;
    return referenceMetrics(spec).horizontalAdvance(text.toString());
}

namespace {

// Glyphs and x positions (1/64 pixel from the line's start) of a text in one run of
// `raw`; false when the shaper used another font, moved a glyph off the baseline or
// placed one off the 1/64 grid.
bool shapeInFont(const QString &text, const QFont &font, const QRawFont &raw, QList<quint32> *glyphs, QList<qint64> *x,
                 qint64 *advance)
{
    const ShapedLine line = shapeLine(text, font, nullptr);
    if (line.runs.size() != 1 || !(line.runs.first().rawFont() == raw)) return false;
    *glyphs = line.runs.first().glyphIndexes();
    const QList<QPointF> p = line.runs.first().positions();
    bool exact = true;
    x->clear();
    for (const QPointF &pt : p) {
        if (pt.y() != p.first().y()) return false;
        x->append(toFixed(pt.x(), &exact));
    }
    *advance = toFixed(line.advance, &exact);
    return exact && glyphs->size() == p.size();
}

}  // namespace

CharShaper::CharShaper(const QFont &font, const QPaintDevice *device)
    : m_font(device ? QFont(font, device) : font), m_badPair(size_t(kRange) * kRange, false)
{
    // Candidates: printable ASCII and the accented letters of Portuguese.
    for (char16_t c = 0x20; c < 0x7f; ++c) m_candidate[c] = true;
    for (QChar c : QStringLiteral("ÀÁÂÃÇÉÊÍÓÔÕÚÜàáâãçéêíóôõúüºª°")) m_candidate[c.unicode()] = true;
    const ShapedLine zero = shapeLine(QStringLiteral("0"), m_font, nullptr);
    if (zero.runs.size() == 1) m_raw = zero.runs.first().rawFont();
}

// A text's glyphs are its characters' look-ups, each where the one before ends.
bool CharShaper::matches(const QString &text) const
{
    QList<quint32> g;
    QList<qint64> x;
    qint64 adv = 0;
    if (!shapeInFont(text, m_font, m_raw, &g, &x, &adv) || g.size() != text.size()) return false;
    qint64 pen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (g[i] != m_glyph[text[i].unicode()] || x[i] != pen) return false;
        pen += m_advance[text[i].unicode()];
    }
    return pen == adv;
}

// Characters are settled when a text first brings them, so a report pays only for the
// characters it prints. A character is looked up alone, then beside itself and every
// character settled before it, both ways, in one line; each pair is so tried once,
// whichever of its two characters comes later. A line that differs from the look-ups
// is halved until its pairs are found and marked; when no pair explains the
// difference (something longer than a pair) the character is left to the shaper.
void CharShaper::settle(QChar c) const
{
    const char16_t u = c.unicode();
    if (u >= kRange || m_settled[u]) return;
    m_settled[u] = true;
    if (!m_candidate[u] || !m_raw.isValid()) return;
    const QChar space(u' ');
    if (c != space) settle(space);  // whether a character keeps its look-up next to a space
    QList<quint32> g;
    QList<qint64> x;
    qint64 adv = 0;
    if (!shapeInFont(QString(c), m_font, m_raw, &g, &x, &adv) || g.size() != 1 || g[0] == 0 || x[0] != 0) return;
    m_glyph[u] = g[0];
    m_advance[u] = adv;
    m_accepted += c;

    QString line;
    line.reserve(m_accepted.size() * 2 + 1);
    for (QChar a : std::as_const(m_accepted)) {
        line += c;
        line += a;
    }
    line += c;  // the last pair is (c, c); every other a stands between two c's
    const std::function<bool(const QString &)> findBad = [&](const QString &piece) {
        if (piece.size() < 2 || matches(piece)) return false;
        if (piece.size() == 2) {
            m_badPair[size_t(piece[0].unicode()) * kRange + piece[1].unicode()] = true;
            return true;
        }
        const qsizetype half = piece.size() / 2;
        const bool left = findBad(piece.left(half + 1));
        return findBad(piece.mid(half)) || left;
    };
    if (!matches(line)) {
        const qsizetype half = line.size() / 2;
        const bool left = findBad(line.left(half + 1));
        if (!findBad(line.mid(half)) && !left) {
            m_glyph[u] = 0;
            m_accepted.chop(1);
            return;
        }
    }
    if (m_glyph[space.unicode()] != 0)
        m_spaceSafe[u] = c == space || (matches(QString(space) + c) && matches(QString(c) + space));
}

std::shared_ptr<const CharShaper> CharShaper::of(const QFont &font, const QPaintDevice *device)
{
    thread_local QHash<QString, std::shared_ptr<const CharShaper>> cache;
    const QString key = font.key() + u'@' + QString::number(device ? device->logicalDpiY() : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 64)  // many zoom levels in one session
            cache.clear();
        it = cache.insert(key, std::make_shared<const CharShaper>(font, device));
    }
    return *it;
}

int CharShaper::coveredCount() const
{
    for (char16_t c = 0; c < kRange; ++c) settle(QChar(c));
    int n = 0;
    for (quint32 g : m_glyph) n += g != 0;
    return n;
}

bool CharShaper::lookUp(QStringView word) const
{
    for (qsizetype i = 0; i < word.size(); ++i)
        if (!covered(word[i]) || (i > 0 && badPair(word[i - 1], word[i]))) return false;
    return true;
}

const CharShaper::Word &CharShaper::word(QStringView text) const
{
    const QString key = text.toString();
    auto it = m_words.find(key);
    if (it != m_words.end()) return *it;
    if (m_words.size() > 50000)  // a long report of distinct words: keep the memory bounded
        m_words.clear();
    Word w;
    w.ok = m_raw.isValid() && shapeInFont(key, m_font, m_raw, &w.glyphs, &w.x, &w.advance);
    return *m_words.insert(key, std::move(w));
}

bool CharShaper::run(QStringView text, QPointF origin, qint64 *x, QList<quint32> *glyphs,
                     QList<QPointF> *positions) const
{
    const auto place = [&](quint32 glyph, qint64 at) {
        if (glyphs) {
            glyphs->append(glyph);
            positions->append(QPointF(origin.x() + double(at) / 64, origin.y()));
        }
    };
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u' ', start);
        if (end < 0) end = text.size();
        const QStringView w = text.mid(start, end - start);
        if (lookUp(w)) {
            for (QChar c : w) {
                place(m_glyph[c.unicode()], *x);
                *x += m_advance[c.unicode()];
            }
        } else {
            const Word &shaped = word(w);
            if (!shaped.ok) return false;
            for (qsizetype i = 0; i < shaped.glyphs.size(); ++i) place(shaped.glyphs[i], *x + shaped.x[i]);
            *x += shaped.advance;
        }
        if (end == text.size()) break;
        const QChar space = text[end];
        if (!spaceSafe(space) || (end > 0 && !spaceSafe(text[end - 1])) ||
            (end + 1 < text.size() && !spaceSafe(text[end + 1])))
            return false;
        place(m_glyph[space.unicode()], *x);
        *x += m_advance[space.unicode()];
        start = end + 1;
    }
    return true;
}

bool CharShaper::advance(QStringView text, double *width) const
{
    qint64 x = 0;
    if (!m_raw.isValid() || !run(text, QPointF(), &x, nullptr, nullptr)) return false;
    *width = double(x) / 64;
    return true;
}

bool CharShaper::shape(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    if (!m_raw.isValid()) return false;
    const qsizetype n = glyphs.size();
    qint64 x = 0;
    if (run(text, origin, &x, &glyphs, &positions)) return true;
    glyphs.resize(n);
    positions.resize(n);
    return false;
}

}  // namespace rep
