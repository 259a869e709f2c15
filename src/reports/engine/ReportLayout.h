#pragma once

// Lays a report out over its rows: the result is a document of pages holding the
// bands and items where they print, with their final texts. The same document is
// painted on screen, on a printer and into a PDF file.
//
// Two passes: the first walks the rows to find every group's extent and the totals
// that are shown ahead (a group header shows its group's total); the second places
// the bands page by page, never splitting one, and fills in the page count.

#include "Report.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <vector>

namespace rep {

class DataSource;

struct PlacedItem {
    const Item *item = nullptr;  // the layout's item (owned by Document::report)
    QRectF rect;                 // mm, page coordinates
    QString text;                // the text as printed (single line or before wrapping)
    QStringList lines;           // wrapped lines, when the item wraps; else empty
    int image = -1;              // index into Document::images
};

struct PlacedBand {
    const Band *band = nullptr;
    int group = -1;  // group level of a group header/footer
    int row = -1;    // data row it printed for; -1 for page header/footer, title, summary
    QRectF rect;     // mm, page coordinates
    std::vector<PlacedItem> items;
};

struct Page {
    std::vector<PlacedBand> bands;
};

struct Document {
    std::shared_ptr<const Report> report;  // the layout as it was when laid out
    std::vector<Page> pages;
    std::vector<QImage> images;

    int pageCount() const { return int(pages.size()); }
    const PageSetup &page() const { return report->page; }
    // The texts of a page, for searching.
    QStringList pageTexts(int page) const;
};

struct LayoutOptions {
    // Separators of amounts: the Brazilian ones whatever the system's locale (a
    // command line under C.UTF-8 still prints 1.234,56).
    QLocale locale{QLocale::Portuguese, QLocale::Brazil};
    QDateTime now = QDateTime::currentDateTime();  // what date and time items print
};

// Throws rep::Error for a field, group or total the data does not have.
Document layoutReport(const Report &report, const DataSource *data, const LayoutOptions &options = {});

// Millimetres of one point.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Wraps text to a width in mm, the way the layout does (words, then characters);
// stops after maxLines lines when it is positive.
QStringList wrapText(const QString &text, const FontSpec &font, double widthMm, int maxLines = 0);
double lineHeightMm(const FontSpec &font);
double textWidthMm(const QString &text, const FontSpec &font);

}  // namespace rep
