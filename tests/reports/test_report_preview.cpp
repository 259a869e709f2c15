#include "DataSource.h"
#include "Preview.h"
#include "ReportFixtures.h"
#include "Table.h"

#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using mem::FieldDef;
using mem::FieldType;

namespace {

TEST(ReportPreview, ZoomComesFromTheIndividualSectionOfTheIni)
{
    QTemporaryDir dir;
    const struct {
        const char *what;
        const char *content;  // null: no file
        int zoom;
    } cases[] = {
        {"no file", nullptr, 120},
        {"no section", "[OUTRA]\r\nZOOM=80\r\n", 120},
        {"section and key", "[OUTRA]\r\nZOOM=80\r\n[ParamIndividual]\r\nzoom = 90\r\n", 90},
        {"section without key", "[PARAMINDIVIDUAL]\r\nX=1\r\n", 120},
        {"not a number", "[PARAMINDIVIDUAL]\r\nZOOM=grande\r\n", 120},
        {"quoted", "[PARAMINDIVIDUAL]\r\nZOOM=\"150\"\r\n", 150},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("ZELT%1.INI").arg(++n));
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(rep::zoomDoIni(path), c.zoom) << c.what;
    }
}

struct Data {
    mem::Table table;
    Data()
    {
        table.addField(FieldDef::text(QStringLiteral("G"), 20));
        table.addField(FieldDef::of(QStringLiteral("V"), FieldType::Float8));
        table.open();
        for (int k = 0; k < 150; ++k)
            table.appendRow({{QStringLiteral("G"), QStringLiteral("Grupo %1").arg(k / 30)}, {QStringLiteral("V"), k * 10.5}});
    }
};

rep::Report report()
{
    rep::Report r;
    r.name = QStringLiteral("Previa");
    r.page = rep::PageSetup::a4(true);
    r.pageHeader.addLabel(QStringLiteral("tit"), QStringLiteral("Relatório de prévia"), 0, 0, 200, 5).font.bold = true;
    rep::Group &g = r.addGroup(QStringLiteral("GG"), QStringLiteral("G"));
    g.header.height = 6;
    g.header.addField(QStringLiteral("g"), QStringLiteral("G"), 0, 0.5, 60, 5).font.bold = true;
    r.detail.addField(QStringLiteral("v"), QStringLiteral("V"), 100, 0, 40, 5).displayFormat = QStringLiteral("#,0.00");
    rep::Item &pg = r.pageFooter.add(rep::ItemKind::SystemVar, QStringLiteral("pag"), 200, 0, 77, 5);
    pg.systemVar = rep::SystemVar::PageOfPages;
    return r;
}

TEST(ReportPreview, NavigatesZoomsAndFindsText)
{
    Data d;
    const rep::TableSource src(d.table);
    rep::PreviewDialog dialog(rep::layoutReport(report(), &src), 120);
    dialog.show();
    const int pages = dialog.document().pageCount();
    ASSERT_GE(pages, 4);
    EXPECT_EQ(dialog.zoom(), 120);
    EXPECT_EQ(dialog.currentPage(), 0);

    dialog.goToPage(2);
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.setZoom(60);  // the page in view stays in view
    EXPECT_EQ(dialog.zoom(), 60);
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.goToPage(pages + 5);
    EXPECT_EQ(dialog.currentPage(), pages - 1);
    dialog.setZoom(5000);
    EXPECT_EQ(dialog.zoom(), 400);
    dialog.setZoom(120);

    // "Grupo 4" starts on a later page; a second search finds nothing else and wraps to it.
    dialog.goToPage(0);
    ASSERT_TRUE(dialog.findNext(QStringLiteral("grupo 4")));
    int hitPage = -1;
    for (int p = 0; p < pages && hitPage < 0; ++p)
        if (dialog.document().pageTexts(p).contains(QStringLiteral("Grupo 4")))
            hitPage = p;
    EXPECT_EQ(dialog.currentPage(), hitPage);
    EXPECT_TRUE(dialog.findNext(QStringLiteral("grupo 4")));
    EXPECT_FALSE(dialog.findNext(QStringLiteral("não existe")));

    const QString shot = qEnvironmentVariable("SIOPE_PREVIEW_SHOT");
    if (!shot.isEmpty())
        dialog.grab().save(shot);

    QTemporaryDir dir;
    dialog.savePdf(dir.filePath(QStringLiteral("previa.pdf")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("previa.pdf"))));
}

TEST(ReportPreview, PrintRoutineWritesTheFileWithoutADialog)
{
    Data d;
    const rep::TableSource src(d.table);
    QTemporaryDir dir;
    rep::OpcoesImpressao opcoes;
    opcoes.arquivo = dir.filePath(QStringLiteral("direto.pdf"));
    rep::imprimeRelatorio(report(), &src, opcoes);  // would block in a modal preview otherwise
    QFile f(opcoes.arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
}

}  // namespace
