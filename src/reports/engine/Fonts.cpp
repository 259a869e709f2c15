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
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = int(kReferenceDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

struct ReferenceFont {
    QFontMetricsF metrics;
    QFont font;
    std::shared_ptr<const CharShaper> shaper;  // made when first asked for
};

ReferenceFont &referenceFont(const FontSpec &spec)
{
    thread_local QHash<QString, std::shared_ptr<ReferenceFont>> cache;
    const QString key = spec.family + u'|' + QString::number(spec.size) + u'|' + QChar(spec.bold ? u'b' : u'-') +
                        QChar(spec.italic ? u'i' : u'-') + QChar(spec.underline ? u'u' : u'-');
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont font = makeFont(spec, spec.size);
        it = cache.insert(
            key, std::make_shared<ReferenceFont>(ReferenceFont{QFontMetricsF(font, &referenceDevice()), font, {}}));
    }
    return **it;
}

// One line of text as the shaper lays it out: its glyph runs.
QList<QGlyphRun> shapeLine(const QString &text, const QFont &font, const QPaintDevice *device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return layout.glyphRuns();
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
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || !(runs.first().rawFont() == raw)) return false;
    *glyphs = runs.first().glyphIndexes();
    const QList<QPointF> p = runs.first().positions();
    bool exact = true;
    x->clear();
    for (const QPointF &pt : p) {
        if (pt.y() != p.first().y()) return false;
        x->append(toFixed(pt.x() - line.x(), &exact));
    }
    *advance = toFixed(line.horizontalAdvance(), &exact);
    return exact && glyphs->size() == p.size();
}

// A text in which every ordered pair of `chars` (each next to itself too) stands
// side by side exactly once: an Euler circuit of the complete directed graph with
// loops, n * n + 1 characters long.
QString todosOsPares(const QString &chars)
{
    const int n = int(chars.size());
    if (n == 0) return {};
    std::vector<int> proxima(size_t(n), 0);  // each character's next unused successor
    std::vector<int> pilha{0}, circuito;
    circuito.reserve(size_t(n) * size_t(n) + 1);
    while (!pilha.empty()) {
        const int v = pilha.back();
        if (proxima[size_t(v)] < n) {
            pilha.push_back(proxima[size_t(v)]++);
        } else {
            circuito.push_back(v);
            pilha.pop_back();
        }
    }
    QString s;
    s.reserve(qsizetype(circuito.size()));
    for (auto it = circuito.rbegin(); it != circuito.rend(); ++it) s += chars[*it];
    return s;
}

}  // namespace

CharShaper::CharShaper(const QFont &font, const QPaintDevice *device)
    : m_font(device ? QFont(font, device) : font), m_badPair(size_t(kRange) * kRange, false)
{
    // Candidates: printable ASCII and the accented letters of Portuguese.
    QString candidates;
    for (char16_t c = 0x20; c < 0x7f; ++c) candidates += QChar(c);
    candidates += QStringLiteral("ÀÁÂÃÇÉÊÍÓÔÕÚÜàáâãçéêíóôõúüºª°");
    {
        const QList<QGlyphRun> runs = shapeLine(QStringLiteral("0"), m_font, nullptr);
        if (runs.size() != 1) return;
        m_raw = runs.first().rawFont();
    }
    QList<quint32> g;
    QList<qint64> x;
    qint64 adv = 0;
    // Each character alone: its glyph and advance in the main font.
    QString accepted;
    for (QChar c : std::as_const(candidates)) {
        if (!shapeInFont(QString(c), m_font, m_raw, &g, &x, &adv) || g.size() != 1 || g[0] == 0 || x[0] != 0) continue;
        m_glyph[c.unicode()] = g[0];
        m_advance[c.unicode()] = adv;
        accepted += c;
    }
    const auto matches = [&](const QString &text) {
        if (!shapeInFont(text, m_font, m_raw, &g, &x, &adv) || g.size() != text.size()) return false;
        qint64 pen = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (g[i] != m_glyph[text[i].unicode()] || x[i] != pen) return false;
            pen += m_advance[text[i].unicode()];
        }
        return pen == adv;
    };
    // Every ordered pair in one walk that holds each pair once, shaped in pieces that
    // overlap by a character. A glyph placed off its look-ups names its pair, which is
    // shaped alone; a piece with fewer or other glyphs (a ligature, say) is halved
    // until its pair is found. A pair that keeps its look-ups alone, or a piece the
    // shaper will not place, sends its characters to the line check below.
    QSet<QChar> porLinha;
    const auto revisaPar = [&](const QString &par) {
        if (matches(par)) {
            porLinha.insert(par[0]);
            porLinha.insert(par[1]);
        } else {
            m_badPair[size_t(par[0].unicode()) * kRange + par[1].unicode()] = true;
        }
    };
    const std::function<void(const QString &)> revisa = [&](const QString &pedaco) {
        if (pedaco.size() == 2) return revisaPar(pedaco);
        if (!shapeInFont(pedaco, m_font, m_raw, &g, &x, &adv) || x.isEmpty() || x[0] != 0) {
            for (QChar c : pedaco) porLinha.insert(c);
            return;
        }
        bool outros = g.size() != pedaco.size();
        for (qsizetype i = 0; !outros && i < pedaco.size(); ++i) outros = g[i] != m_glyph[pedaco[i].unicode()];
        if (outros) {
            const qsizetype meio = pedaco.size() / 2;
            const QString esquerda = pedaco.left(meio + 1), direita = pedaco.mid(meio);
            revisa(esquerda);
            revisa(direita);
            return;
        }
        const QList<qint64> posicoes = x;
        const qint64 avanco = adv;
        qint64 pen = 0;  // from the glyph's actual place, so that one kerned pair is one finding
        for (qsizetype i = 0; i < pedaco.size(); ++i) {
            if (posicoes[i] != pen) revisaPar(pedaco.mid(i - 1, 2));
            pen = posicoes[i] + m_advance[pedaco[i].unicode()];
        }
        if (avanco != pen) porLinha.insert(pedaco.back());
    };
    const QString pares = todosOsPares(accepted);
    constexpr qsizetype kPedaco = 1000;
    for (qsizetype inicio = 0; inicio + 1 < pares.size(); inicio += kPedaco - 1) revisa(pares.mid(inicio, kPedaco));
    // The line check: "a c1 a c2 ... a cn a"; when that line differs from the
    // look-ups the pairs of a are tried one by one.
    QString rejected;
    for (QChar a : std::as_const(accepted)) {
        if (!porLinha.contains(a)) continue;
        QString line;
        line.reserve(accepted.size() * 2 + 1);
        for (QChar c : std::as_const(accepted)) {
            line += a;
            line += c;
        }
        line += a;
        if (matches(line)) continue;
        bool found = false;
        for (QChar c : std::as_const(accepted))
            for (const QString &pair : {QString(a) + c, QString(c) + a})
                if (!matches(pair)) {
                    m_badPair[size_t(pair[0].unicode()) * kRange + pair[1].unicode()] = true;
                    found = true;
                }
        if (!found)  // something longer than a pair: leave the character to the shaper
            rejected += a;
    }
    // A space splits a text into words that are shaped apart where the characters
    // on both sides of it keep their look-ups next to it.
    const QChar space(u' ');
    if (m_glyph[space.unicode()] != 0 && !rejected.contains(space))
        for (QChar c : std::as_const(accepted))
            m_spaceSafe[c.unicode()] = c == space || (matches(QString(space) + c) && matches(QString(c) + space));
    for (QChar c : std::as_const(rejected)) m_glyph[c.unicode()] = 0;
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
