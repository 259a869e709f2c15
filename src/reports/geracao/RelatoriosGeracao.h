#pragma once

// The four reports of a generation: their built-in layouts, how a request fills
// them (rows from the intermediate file in the request's order, captions set at
// run time, the entity line) and the PDF writer the command line uses.

#include "ReportLayout.h"
#include "Relatorios.h"
#include "Seguranca.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace generation {

// The product line printed at the foot of every page.
QString rodapeProduto();

// "RelLog", "RelLogDesp", "RelRec", "RelDesp": the report's name, which is also
// the base name of its PDF file.
QString nomeRelatorio(RelatorioGeracao relatorio);

// The built-in layout (A4 landscape). Components a request changes:
// revenue reports "lblValor1".."lblValor3", expense reports "lblAno1".."lblAno5",
// the left-out reports "lblEntidade".
rep::Report layoutRelatorio(RelatorioGeracao relatorio);

// Sets the run-time captions and the entity line of a request on a layout.
void aplicaLegendas(rep::Report &report, const PedidoRelatorio &pedido);

// Loads the request's data packet, orders it and lays the report out. Throws
// mem::Error for an unreadable packet and rep::Error for a layout that does not
// fit the data.
rep::Document montaRelatorio(const PedidoRelatorio &pedido, const rep::LayoutOptions &options = {});

// Writes each report as <pasta>/<nome>.pdf, replacing an older file; the folder
// is created when missing. Each file is written beside its target while the run
// goes on and takes its place at publica(), so a run that stops keeps the earlier
// reports. Needs a QGuiApplication (fonts); the command line can run it with the
// "offscreen" platform.
class ImpressaoGeracaoPdf : public IImpressaoGeracao {
public:
    // Amounts in the Brazilian format unless told otherwise, whatever the machine's locale.
    explicit ImpressaoGeracaoPdf(const QString &pasta, const QLocale &locale = QLocale(QLocale::Portuguese, QLocale::Brazil));
    void imprime(const PedidoRelatorio &pedido) override;
    // The folder, or the nearest folder above it that exists, must take new files.
    QString verificaDestino() const override;
    QString publica() override;
    // The files published so far.
    const QStringList &arquivosGravados() const { return m_aoLado.publicados(); }

private:
    QString m_pasta;
    QLocale m_locale;
    GravacaoAoLado m_aoLado;  // what was written and never published is removed with it
};

}  // namespace generation
