#pragma once

// The desktop program's printing of the generation reports: each report opens in
// the preview, and imprime returns when the preview is closed.

#include "Relatorios.h"

#include <QLocale>

class QWidget;

namespace generation {

class ImpressaoGeracaoPreview : public IImpressaoGeracao {
public:
    // zoom: rep::zoomDoIni of the workstation's ZELT.INI.
    explicit ImpressaoGeracaoPreview(QWidget *parent, int zoom = 120, const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));
    void imprime(const PedidoRelatorio &pedido) override;

private:
    QWidget *m_parent;
    int m_zoom;
    QLocale m_locale;
};

}  // namespace generation
