#include "Fonts.h"

#include <QHash>
#include <QImage>

#include <memory>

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

const QFontMetricsF &referenceMetrics(const FontSpec &spec)
{
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = int(kReferenceDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    thread_local QHash<QString, std::shared_ptr<QFontMetricsF>> cache;
    const QString key = spec.family + u'|' + QString::number(spec.size) + u'|' + QChar(spec.bold ? u'b' : u'-') +
                        QChar(spec.italic ? u'i' : u'-') + QChar(spec.underline ? u'u' : u'-');
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<QFontMetricsF>(makeFont(spec, spec.size), &device));
    return **it;
}

}  // namespace rep
