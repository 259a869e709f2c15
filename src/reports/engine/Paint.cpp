#include "Paint.h"

#include "Fonts.h"

#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace rep {

namespace {

QRectF toDevice(const QRectF &mm, double k) { return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k); }

// Fonts resolved once per item design for a run of pages, not once per placed item.
struct FontEntry {
    QFont font;
    const QFontMetricsF *reference;
};

class PaintCache {
public:
    PaintCache(const QPainter &p, double k) : m_k(k), m_dpi(p.device() ? p.device()->logicalDpiY() : 96.0) {}
    double k() const { return m_k; }
    const FontEntry &font(const Item &it)
    {
        auto found = m_fonts.find(&it);
        if (found != m_fonts.end())
            return *found;
        // Point sizes are resolved with the device's DPI; scale them to our px/mm.
        return *m_fonts.insert(&it, {makeFont(it.font, it.font.size * (m_k * 25.4) / m_dpi), &referenceMetrics(it.font)});
    }

private:
    double m_k, m_dpi;
    QHash<const Item *, FontEntry> m_fonts;
};

// Text is placed from the reference metrics the layout measured with, so lines
// and alignment are the same on every device; it is clipped only when it overflows.
void paintText(QPainter &p, const PlacedItem &pi, const QRectF &r, PaintCache &cache)
{
    const Item &it = *pi.item;
    if (pi.text.isEmpty() && pi.lines.isEmpty())
        return;
    const FontEntry &f = cache.font(it);
    const double toDevice = 25.4 / kReferenceDpi * cache.k();
    const double ascent = f.reference->ascent() * toDevice;
    const double height = (f.reference->ascent() + f.reference->descent()) * toDevice;
    const int hAlign = it.alignment & Qt::AlignHorizontal_Mask;
    const bool multi = !pi.lines.isEmpty();
    const qsizetype count = multi ? pi.lines.size() : 1;
    const double step = multi ? f.reference->lineSpacing() * toDevice : height;
    const double used = step * double(count - 1) + height;

    double y = r.top();
    if (used < r.height()) {
        if (it.alignment & Qt::AlignVCenter)
            y += (r.height() - used) / 2;
        else if (it.alignment & Qt::AlignBottom)
            y = r.bottom() - used;
    }
    p.setFont(f.font);
    p.setPen(it.font.color);
    bool clipped = used > r.height() + 0.5;
    struct Placed {
        const QString *text;
        QPointF at;
    };
    QVarLengthArray<Placed, 4> placed;
    for (qsizetype n = 0; n < count; ++n, y += step) {
        const QString &line = multi ? pi.lines[n] : pi.text;
        if (line.isEmpty())
            continue;
        const double w = f.reference->horizontalAdvance(line) * toDevice;
        double x = r.left();
        if (hAlign & Qt::AlignRight)
            x = r.right() - w;
        else if (hAlign & Qt::AlignHCenter)
            x = r.left() + (r.width() - w) / 2;
        if (w > r.width() + 0.5)
            clipped = true;
        placed.append({&line, QPointF(x, y + ascent)});
    }
    if (clipped) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    for (const Placed &l : placed)
        p.drawText(l.at, *l.text);
    if (clipped)
        p.restore();
}

QPen penOf(const Item &it, double k)
{
    if (it.penWidth <= 0 || it.penColor.alpha() == 0)
        return Qt::NoPen;
    QPen pen(it.penColor);
    pen.setWidthF(it.penWidth * k);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintWith(QPainter &p, const Document &doc, int page, PaintCache &cache)
{
    if (page < 0 || page >= doc.pageCount())
        return;
    const double k = cache.k();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PlacedBand &band : doc.pages[size_t(page)].bands) {
        for (const PlacedItem &pi : band.items) {
            const Item &it = *pi.item;
            const QRectF r = toDevice(pi.rect, k);
            switch (it.kind) {
            case ItemKind::Rectangle:
                p.setPen(penOf(it, k));
                p.setBrush(it.fillColor.alpha() ? QBrush(it.fillColor) : QBrush(Qt::NoBrush));
                p.drawRect(r);
                break;
            case ItemKind::Line:
                p.setPen(penOf(it, k));
                if (it.lineDirection == LineDirection::Horizontal)
                    p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
                else
                    p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
                break;
            case ItemKind::Image: {
                if (pi.image < 0 || size_t(pi.image) >= doc.images.size())
                    break;
                const QImage &img = doc.images[size_t(pi.image)];
                if (img.isNull())
                    break;
                QRectF target = r;
                if (it.keepAspect) {
                    QSizeF s = img.size();
                    s.scale(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(),
                                    s.height());
                }
                p.drawImage(target, img);
                break;
            }
            default:
                paintText(p, pi, r, cache);
                break;
            }
        }
    }
    p.restore();
}

}  // namespace

void paintPage(QPainter &p, const Document &doc, int page, double k)
{
    PaintCache cache(p, k);
    paintWith(p, doc, page, cache);
}

QImage renderPage(const Document &doc, int page, double dpi)
{
    const double k = dpi / 25.4;
    const QSize size(int(std::lround(doc.page().pageWidth() * k)), int(std::lround(doc.page().pageHeight() * k)));
    QImage img(size, QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, doc, page, k);
    p.end();
    return img;
}

QPageLayout pageLayoutOf(const PageSetup &page)
{
    const QPageSize size(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter, page.paperName,
                         QPageSize::ExactMatch);
    return QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void paintPages(QPainter &painter, QPagedPaintDevice &device, const Document &doc, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, doc.pageCount() - 1);
    // The painter's origin is the paint rectangle's corner; put it back on the
    // paper's corner so that the layout's margins are the only margins.
    const QPageLayout layout = device.pageLayout();
    const double k = device.logicalDpiX() / 25.4;
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    PaintCache cache(painter, k);
    for (int pg = first; pg <= last; ++pg) {
        if (pg > first)
            device.newPage();
        painter.save();
        painter.translate(-paint.left() * k, -paint.top() * k);
        paintWith(painter, doc, pg, cache);
        painter.restore();
    }
}

void writePdf(const Document &doc, const QString &path, const PdfOptions &options)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(pageLayoutOf(doc.page()));
    writer.setTitle(options.title);
    writer.setCreator(options.author.isEmpty() ? doc.report->author : options.author);
    if (options.pdfA)
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo PDF '%1'.").arg(QFileInfo(path).absoluteFilePath()));
    if (doc.pageCount() > 0)
        paintPages(painter, writer, doc, 0, doc.pageCount() - 1);
    if (!painter.end())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo PDF '%1'.").arg(QFileInfo(path).absoluteFilePath()));
}

}  // namespace rep
