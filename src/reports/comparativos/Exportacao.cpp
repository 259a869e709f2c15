#include "Exportacao.h"

#include "Saida.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <xlsxwriter.h>

namespace comparativos {

namespace {

QStringList cabecalhos(const Agrupamento &a)
{
    QStringList c{QStringLiteral("Nível"), QStringLiteral("Agrupamento"), QStringLiteral("Código"), QStringLiteral("Descrição")};
    return c + a.campos;
}

}  // namespace

void exportaXlsx(const Agrupamento &a, const QString &titulo, output::Arquivo &arquivo)
{
    // The spreadsheet library writes the file by name: the batch's temporary one.
    const QByteArray nome = QFile::encodeName(arquivo.provisorio());
    lxw_workbook *wb = workbook_new(nome.constData());
    if (!wb)
        throw output::Falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\": falha ao criar a planilha.")
                                .arg(QDir::toNativeSeparators(arquivo.destino())));
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Comparativo");
    lxw_format *negrito = workbook_add_format(wb);
    format_set_bold(negrito);
    lxw_format *valor = workbook_add_format(wb);
    format_set_num_format(valor, "#,##0.00;-#,##0.00");
    lxw_format *totalValor = workbook_add_format(wb);
    format_set_num_format(totalValor, "#,##0.00;-#,##0.00");
    format_set_bold(totalValor);
    auto texto = [&](int l, int c, const QString &t, lxw_format *f = nullptr) {
        worksheet_write_string(ws, lxw_row_t(l), lxw_col_t(c), t.toUtf8().constData(), f);
    };
    texto(0, 0, titulo, negrito);
    const QStringList cab = cabecalhos(a);
    for (int c = 0; c < cab.size(); ++c) texto(2, c, cab[c], negrito);
    int l = 3;
    for (const LinhaAgrupada &g : a.linhas) {
        worksheet_write_number(ws, lxw_row_t(l), 0, g.nivel + 1, nullptr);
        texto(l, 1, g.legenda);
        texto(l, 2, g.codigo);
        texto(l, 3, g.nome);
        for (size_t k = 0; k < g.totais.size(); ++k) worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(4 + k), g.totais[k], valor);
        ++l;
    }
    texto(l, 3, QStringLiteral("TOTAL"), negrito);
    for (size_t k = 0; k < a.total.size(); ++k) worksheet_write_number(ws, lxw_row_t(l), lxw_col_t(4 + k), a.total[k], totalValor);
    worksheet_set_column(ws, 0, 0, 6, nullptr);
    worksheet_set_column(ws, 1, 2, 16, nullptr);
    worksheet_set_column(ws, 3, 3, 50, nullptr);
    worksheet_set_column(ws, 4, lxw_col_t(3 + a.campos.size()), 16, nullptr);
    worksheet_freeze_panes(ws, 3, 0);
    errno = 0;
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        const int erro = errno;
        throw output::Falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.\r\nNenhum arquivo anterior foi substituído.")
                                .arg(QDir::toNativeSeparators(arquivo.destino()),
                                     erro != 0 ? output::textoErroSistema(erro) : QStringLiteral("falha ao montar a planilha")));
    }
    arquivo.termina();
}

void exportaXlsx(const Agrupamento &a, const QString &titulo, const QString &arquivo)
{
    output::Lote lote;
    exportaXlsx(a, titulo, lote.adiciona(arquivo));
    lote.confirma();
}

void exportaCsv(const Agrupamento &a, output::Arquivo &arquivo)
{
    auto campo = [](const QString &t) {
        if (!t.contains(u';') && !t.contains(u'"') && !t.contains(u'\n') && !t.contains(u'\r')) return t;
        QString q = t;
        q.replace(u'"', QStringLiteral("\"\""));
        return u'"' + q + u'"';
    };
    auto numero = [](double v) { return QString::number(v, 'f', 2).replace(u'.', u','); };
    QString out = QStringLiteral("\xFEFF");
    out += cabecalhos(a).join(u';') + QStringLiteral("\r\n");
    for (const LinhaAgrupada &g : a.linhas) {
        QStringList l{QString::number(g.nivel + 1), campo(g.legenda), campo(g.codigo), campo(g.nome)};
        for (double v : g.totais) l << numero(v);
        out += l.join(u';') + QStringLiteral("\r\n");
    }
    QStringList t{QString(), QString(), QString(), QStringLiteral("TOTAL")};
    for (double v : a.total) t << numero(v);
    out += t.join(u';') + QStringLiteral("\r\n");
    arquivo.escreve(out.toUtf8());
    arquivo.termina();
}

void exportaCsv(const Agrupamento &a, const QString &arquivo)
{
    output::Lote lote;
    exportaCsv(a, lote.adiciona(arquivo));
    lote.confirma();
}

}  // namespace comparativos
