#include "ImpressaoGeracaoPreview.h"

#include "Preview.h"
#include "RelatoriosGeracao.h"

namespace generation {

ImpressaoGeracaoPreview::ImpressaoGeracaoPreview(QWidget *parent, int zoom, const QLocale &locale)
    : m_parent(parent), m_zoom(zoom), m_locale(locale)
{
}

void ImpressaoGeracaoPreview::imprime(const PedidoRelatorio &pedido)
{
    rep::LayoutOptions layout;
    layout.locale = m_locale;
    rep::OpcoesImpressao opcoes;
    opcoes.zoom = m_zoom;
    rep::imprimeDocumento(montaRelatorio(pedido, layout), opcoes, m_parent);
}

}  // namespace generation
