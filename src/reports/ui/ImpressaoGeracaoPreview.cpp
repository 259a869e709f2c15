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
    switch (pedido.relatorio) {
    case RelatorioGeracao::RelRec: opcoes.nomeSugerido = QStringLiteral("SIOPE - Receitas geradas"); break;
    case RelatorioGeracao::RelDesp: opcoes.nomeSugerido = QStringLiteral("SIOPE - Despesas geradas"); break;
    case RelatorioGeracao::RelLog: opcoes.nomeSugerido = QStringLiteral("SIOPE - Receitas não importadas"); break;
    case RelatorioGeracao::RelLogDesp: opcoes.nomeSugerido = QStringLiteral("SIOPE - Despesas não importadas"); break;
    }
    rep::imprimeDocumento(montaRelatorio(pedido, layout), opcoes, m_parent);
}

}  // namespace generation
