#pragma once

// One paint routine for every output: a page of a laid-out document drawn with
// a QPainter whose origin is the page's top-left corner. The screen, the printer
// and PDF files all go through paintPage.

#include "ReportLayout.h"

#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

namespace output {
class Arquivo;
}

namespace rep {

// pxPerMm: device pixels per millimetre of the page (zoom included).
void paintPage(QPainter &painter, const Document &doc, int page, double pxPerMm);

// The page as an image at `dpi`, on white.
QImage renderPage(const Document &doc, int page, double dpi);

// Pages [first, last] (0-based) on a paged device that is already set up, one
// device page each. The painter must be active on `device`.
void paintPages(QPainter &painter, QPagedPaintDevice &device, const Document &doc, int first, int last);

struct PdfOptions {
    QString title = QStringLiteral("Impressão");
    QString author;    // empty: the report's author
    bool pdfA = true;  // PDF/A-1b: fonts embedded, for archiving
    // Qt's general PDF engine instead of ours: what a document our writer cannot
    // take (a font without TrueType outlines) is written with.
    bool qtEngine = false;
};

// Writes the whole document to a PDF file, replacing it only once it is whole.
// Throws output::Falha when the file is refused or cannot be written.
void writePdf(const Document &doc, const QString &path, const PdfOptions &options = {});
// The same into one output of a batch (finished, put in place with the batch).
void writePdf(const Document &doc, output::Arquivo &arquivo, const PdfOptions &options = {});

// The page size and orientation of the document, for printers and PDF writers.
QPageLayout pageLayoutOf(const PageSetup &page);

}  // namespace rep
