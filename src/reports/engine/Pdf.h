#pragma once

// Our own PDF writer for laid-out documents. Texts go out as glyph runs in TJ
// arrays and fonts as subsets of their TrueType tables, so a long report costs a
// fraction of what a general PDF engine spends placing and compressing each glyph.
// A document it cannot write (a font without TrueType outlines, no colour profile
// for PDF/A) raises SemSuporte before anything is lost: the caller writes it the
// general way instead.

#include "Canvas.h"

#include <QSize>
#include <QString>

#include <memory>
#include <stdexcept>

namespace output {
class Arquivo;
}

namespace rep::pdf {

struct Metadados {
    QString titulo;
    QString autor;
    bool pdfA = true;  // PDF/A-1b: colour profile, XMP metadata, fonts embedded
};

class SemSuporte : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device fonts are resolved for when drawing on this writer's pages.
const QPaintDevice *dispositivo();
// Device pixels per inch of the pages' canvas.
constexpr int kDpi = 600;

class Documento {
public:
    // `pagina`: the media box in points. Writes through `arquivo` (its failures throw
    // output::Falha).
    Documento(output::Arquivo &arquivo, QSize pagina, const Metadados &m);
    ~Documento();
    Documento(const Documento &) = delete;
    Documento &operator=(const Documento &) = delete;

    // Device pixels at kDpi, origin at the page's top-left corner.
    Canvas &comecaPagina();
    void terminaPagina();
    // Fonts, images' table, page tree, metadata and trailer.
    void termina();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace rep::pdf
