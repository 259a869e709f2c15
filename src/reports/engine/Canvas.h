#pragma once

// What the paint routine draws on: a page of a painter (screen, printer, images)
// or a page of our own PDF writer. Coordinates are device pixels, y downwards.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

class QPaintDevice;

namespace rep {

class Canvas {
public:
    virtual ~Canvas() = default;
    // The device fonts are resolved for (its resolution).
    virtual const QPaintDevice *device() const = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    // Intersects the clip with `r`.
    virtual void clip(const QRectF &r) = 0;
    virtual void translate(QPointF by) = 0;
    virtual void scale(double factor) = 0;
    virtual void rect(const QRectF &r, const QPen &pen, const QBrush &brush) = 0;
    virtual void line(QPointF from, QPointF to, const QPen &pen) = 0;
    virtual void image(const QRectF &target, const QImage &image) = 0;
    // Glyphs of `font` at their pen positions.
    virtual void glyphs(const QRawFont &font, const QColor &color, const QList<quint32> &indexes,
                        const QList<QPointF> &positions) = 0;
    // A text shaped by Qt, its baseline starting at `at`.
    virtual void text(QPointF at, const QString &text, const QFont &font, const QColor &color) = 0;
};

}  // namespace rep
