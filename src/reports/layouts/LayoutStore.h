#pragma once

// Where a report window's layout comes from: the interface the report windows and
// the command line print through. The store of layouts in the accounting database
// (TdmRelatorios) implements it; a store that keeps the built-in layout serves
// tests that must not touch RB_RELATORIOS.

#include "Report.h"

#include <QString>

namespace rep {
class DataSource;
}

namespace layouts {

class ILayoutStore {
public:
    virtual ~ILayoutStore() = default;
    // Replaces `relatorio` with the stored default layout of the window's report,
    // when there is one, and adds the footer labels the client asks for; returns
    // whether a stored layout was loaded. A stream the engine cannot read raises
    // rep::Error and the print stops.
    virtual bool CarregarLayoutPadrao(const QString &formulario, const QString &componente, rep::Report &relatorio) = 0;
    // Lets the user edit, choose or restore the layout. `relatorio` is the window's
    // report: what the user selects stays in it. `dados` (may be null) are rows the
    // viewer and the designer show the layout with.
    virtual void AbrirGerenciadorLayout(const QString &formulario, const QString &arquivo, rep::Report &relatorio,
                                        const rep::DataSource *dados = nullptr) = 0;
};

}  // namespace layouts
