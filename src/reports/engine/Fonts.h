#pragma once

// Fonts of report items: one place that turns a FontSpec into a QFont, and the
// measurements the layout makes at a fixed high resolution, so that every device
// gets the same line breaks.

#include "Report.h"

#include <QFont>
#include <QFontMetricsF>

namespace rep {

constexpr double kReferenceDpi = 1200;

// The font at `pointSize` points (not the spec's size: painters scale it).
QFont makeFont(const FontSpec &spec, double pointSize);

// Metrics of the spec's font on a kReferenceDpi device; pixels there.
const QFontMetricsF &referenceMetrics(const FontSpec &spec);

inline double referencePxToMm(double px) { return px * 25.4 / kReferenceDpi; }
inline double mmToReferencePx(double mm) { return mm * kReferenceDpi / 25.4; }

}  // namespace rep
