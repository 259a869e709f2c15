#pragma once

// Fonts of report items: one place that turns a FontSpec into a QFont, and the
// measurements the layout makes at a fixed high resolution, so that every device
// gets the same line breaks.

#include "Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QHash>
#include <QRawFont>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <memory>
#include <vector>

namespace rep {

constexpr double kReferenceDpi = 1200;

// A tiny image whose resolution is `dpi`: what fonts are resolved for when text is
// measured or placed for a device that is not a painter's (the layout's reference,
// the PDF writer's pages).
QImage imageDevice(double dpi);

// The font at `pointSize` points (not the spec's size: painters scale it).
QFont makeFont(const FontSpec &spec, double pointSize);

// Metrics of the spec's font on a kReferenceDpi device; pixels there.
const QFontMetricsF &referenceMetrics(const FontSpec &spec);

// Width of `text` in reference pixels: the same figure as
// referenceMetrics(spec).horizontalAdvance(text), without shaping the common texts.
double referenceAdvance(const FontSpec &spec, QStringView text);

// One line of text, never wrapped, as Qt's shaper lays it out for `device` (none: the
// font's own resolution): its glyph runs with positions from the start of the
// baseline, and the line's advance and natural width. No runs for an empty text.
struct ShapedLine {
    QList<QGlyphRun> runs;
    double advance = 0;
    double naturalWidth = 0;
};
ShapedLine shapeLine(const QString &text, const QFont &font, const QPaintDevice *device);

class CharShaper;
// The per-character shaper of the spec's font on the reference device.
const CharShaper &referenceShaper(const FontSpec &spec);

// Shaping without the shaper for the common case. For the characters where it is
// only a look-up (checked against the shaper for every ordered pair of them, once per
// font and resolution) a text's glyphs are its characters' glyphs and the pen
// advances by each glyph's advance. Words with other characters or pairs (a
// ligature, say) are shaped once each and kept; spaces between covered characters
// split a text into words. Reports print mostly amounts, codes and names, which
// repeat their words. Texts it cannot place this way return false. Characters are
// checked when first met, so a shaper fills its tables as it is used: one thread's.
class CharShaper {
public:
    // `device` gives the resolution; the font is resolved for it.
    CharShaper(const QFont &font, const QPaintDevice *device);
    // Shared per font and resolution for the thread.
    static std::shared_ptr<const CharShaper> of(const QFont &font, const QPaintDevice *device);

    // Width in device pixels.
    bool advance(QStringView text, double *width) const;
    // Glyphs (in rawFont()) and their pen positions from the start of the baseline
    // at `origin`, appended; on false nothing is appended.
    bool shape(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const;
    const QRawFont &rawFont() const { return m_raw; }
    // Characters placed by look-up.
    int coveredCount() const;

private:
    struct Word {
        bool ok = false;
        QList<quint32> glyphs;
        QList<qint64> x;  // 1/64 pixel from the word's start
        qint64 advance = 0;
    };
    static constexpr int kRange = 0x180;  // Latin-1 and Latin Extended-A
    bool covered(QChar c) const
    {
        if (c.unicode() >= kRange) return false;
        settle(c);
        return m_glyph[c.unicode()] != 0;
    }
    bool spaceSafe(QChar c) const
    {
        if (c.unicode() >= kRange) return false;
        settle(c);
        return m_spaceSafe[c.unicode()];
    }
    // Both characters settled.
    bool badPair(QChar a, QChar b) const { return m_badPair[size_t(a.unicode()) * kRange + b.unicode()]; }
    void settle(QChar c) const;
    bool matches(const QString &text) const;
    bool lookUp(QStringView word) const;
    const Word &word(QStringView text) const;
    bool run(QStringView text, QPointF origin, qint64 *x, QList<quint32> *glyphs, QList<QPointF> *positions) const;

    QFont m_font;  // resolved for the device
    QRawFont m_raw;
    std::array<bool, kRange> m_candidate{};
    // Filled as characters are settled (see settle()).
    mutable std::array<bool, kRange> m_settled{};
    mutable std::array<quint32, kRange> m_glyph{};   // 0: not covered
    mutable std::array<qint64, kRange> m_advance{};  // 1/64 pixel, as the shaper adds them up
    mutable std::array<bool, kRange> m_spaceSafe{};  // keeps its look-up next to a space (the space too)
    mutable std::vector<bool> m_badPair;             // [a * kRange + b]: "ab" is not two look-ups
    mutable QString m_accepted;                      // settled and covered, in the order settled
    mutable QHash<QString, Word> m_words;
};

inline double referencePxToMm(double px) { return px * 25.4 / kReferenceDpi; }
inline double mmToReferencePx(double mm) { return mm * kReferenceDpi / 25.4; }

}  // namespace rep
