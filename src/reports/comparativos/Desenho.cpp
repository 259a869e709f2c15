#include "Desenho.h"

#include <algorithm>

namespace comparativos::desenho {

double blocoCabecalho(rep::Report &r, const QString &rotuloGrupo)
{
    rep::Band &h = r.pageHeader;
    rep::Item &logo = h.add(rep::ItemKind::Image, QStringLiteral("LOGO"), 0, 0, 20, 18);
    logo.field = QStringLiteral("LOGO");
    logo.keepAspect = true;
    logo.visible = false;
    rotulo(h, QStringLiteral("TIT"), QString(), 22, 0, 180, 6, 11, true, kCentro);
    rotulo(h, QStringLiteral("lblExercicio"), QStringLiteral("Exercício:"), 214, 0, 22, 5, 8, true, kDir);
    rotulo(h, QStringLiteral("EXERCICIO"), QString(), 237, 0, kLargura - 237, 5, 8, true);
    rotulo(h, QStringLiteral("NOME_ENTIDADE"), QString(), 22, 6.5, 170, 4.5, 9, true);
    rotulo(h, QStringLiteral("ENDERECO_ENTIDADE"), QString(), 22, 11, 170, 4, 7.5);
    rotulo(h, QStringLiteral("CNPJ_ENTIDADE"), QString(), 22, 15, 170, 4, 7.5);
    rotulo(h, QStringLiteral("PERI"), QString(), 194, 6.5, kLargura - 194, 4.5, 8, true, kDir);
    rep::Item &pag = h.add(rep::ItemKind::SystemVar, QStringLiteral("PAGINA"), 194, 11, kLargura - 194, 4);
    pag.systemVar = rep::SystemVar::PageNumber;
    pag.text = QStringLiteral("pag %1");
    pag.font.size = 7.5;
    pag.alignment = kDir;
    rep::Item &conc = rotulo(h, QStringLiteral("LBLCONC"), QStringLiteral("CONSOLIDADO"), 194, 15, kLargura - 194, 4, 8, true, kDir);
    conc.visible = false;
    rotulo(h, rotuloGrupo, QString(), 22, 19, 170, 4, 7.5, true).visible = false;
    linha(h, QStringLiteral("linCab1"), 0, 23.5, kLargura, 0.35);
    return 24;
}

void rodape(rep::Report &r)
{
    rep::Band &f = r.pageFooter;
    f.name = QStringLiteral("Rodape");
    f.height = 5;
    linha(f, QStringLiteral("linRodape"), 0, 0.5, kLargura, 0.2);
    rotulo(f, QStringLiteral("RODAPE"), QString(), 0, 1, 200, 4, 6.5);
    rep::Item &quando = f.add(rep::ItemKind::SystemVar, QStringLiteral("varDataHora"), 200, 1, kLargura - 200, 4);
    quando.systemVar = rep::SystemVar::DateTime;
    quando.font.size = 6.5;
    quando.alignment = kDir;
}

void assinaturas(rep::Band &b, double topo)
{
    const double w = 70, gap = (kLargura - 3 * w) / 2;
    const char *lados[] = {"ESQUERDA", "CENTRO", "DIREITA"};
    for (int k = 0; k < 3; ++k) {
        const QString l = QString::fromLatin1(lados[k]);
        const double x = k * (w + gap);
        linha(b, QStringLiteral("LINHA_") + l, x, topo + 12, w, 0.2).visible = false;
        rotulo(b, QStringLiteral("NOME_") + l, QString(), x, topo + 12.5, w, 4, 7.5, true, kCentro).visible = false;
        rotulo(b, QStringLiteral("CARGO_") + l, QString(), x, topo + 16.5, w, 4, 7, false, kCentro).visible = false;
        rotulo(b, QStringLiteral("CPF_") + l, QString(), x, topo + 20.5, w, 4, 7, false, kCentro).visible = false;
    }
    b.height = topo + 25;
}

void oficiais(rep::Band &b, double topo)
{
    const double w = 70, gap = (kLargura - 3 * w) / 2;
    const char *cargos[] = {"AUTORIDADE", "CONTADOR", "TESOUREIRO"};
    for (int k = 0; k < 3; ++k) {
        const QString c = QString::fromLatin1(cargos[k]);
        const double x = k * (w + gap);
        linha(b, QStringLiteral("LINHA_") + c, x, topo + 12, w, 0.2).visible = false;
        rotulo(b, QStringLiteral("NOME_") + c, QString(), x, topo + 12.5, w, 4, 7.5, true, kCentro).visible = false;
        rotulo(b, QStringLiteral("CARGO_") + c, QString(), x, topo + 16.5, w, 4, 7, false, kCentro).visible = false;
    }
    b.height = std::max(b.height, topo + 25);
}

}  // namespace comparativos::desenho
