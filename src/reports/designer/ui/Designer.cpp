#include "Designer.h"

#include "Limits.h"

#include "DataSource.h"
#include "Paint.h"
#include "Preview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "Geometria.h"
#include <QRubberBand>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace designer {

namespace {

constexpr int kMargem = 24;     // px left of the bands
constexpr int kFaixa = 18;      // px, the strip with the band's name
constexpr int kCorpoMin = 6;    // px, so that an empty band can still be clicked
constexpr int kIntervalo = 4;   // px after each band
constexpr int kAlca = 7;        // px, resize handles
constexpr int kBorda = 4;       // px, the band's bottom edge that sets its height

QString nomeTipoBanda(const rep::Report &r, const rep::Band &b, int grupo)
{
    const QString g = grupo >= 0 ? r.groups[size_t(grupo)].name : QString();
    switch (b.kind) {
    case rep::BandKind::Title: return QStringLiteral("Título");
    case rep::BandKind::PageHeader: return QStringLiteral("Cabeçalho da página");
    case rep::BandKind::GroupHeader: return QStringLiteral("Cabeçalho do grupo %1").arg(g);
    case rep::BandKind::GroupFooter: return QStringLiteral("Rodapé do grupo %1").arg(g);
    case rep::BandKind::Detail: return QStringLiteral("Detalhe");
    case rep::BandKind::Summary: return QStringLiteral("Sumário");
    case rep::BandKind::PageFooter: return QStringLiteral("Rodapé da página");
    }
    return QString();
}

// A band named after its kind ("Title", "Titulo", "Detail1"): the kind's caption
// says it already.
bool nomePadraoBanda(const rep::Band &b)
{
    static const char *const nomes[][2] = {{"Title", "Titulo"},       {"PageHeader", "Cabecalho"}, {"GroupHeader", "CabecalhoGrupo"},
                                           {"GroupFooter", "RodapeGrupo"}, {"Detail", "Detalhe"},   {"Summary", "Sumario"},
                                           {"PageFooter", "Rodape"}};
    QString base;
    for (const QChar c : b.name.trimmed().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) base += c;
    if (base.isEmpty()) return true;
    while (!base.isEmpty() && base.back().isDigit()) base.chop(1);
    for (const auto &par : nomes[std::clamp(int(b.kind), 0, 6)])
        if (base.compare(QLatin1String(par), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString nomeTipoItem(rep::ItemKind k)
{
    static const char *const nomes[] = {"Texto", "Campo", "Total", "Memo", "Retângulo", "Linha", "Imagem", "Variável do sistema"};
    return QString::fromUtf8(nomes[std::min(int(k), 7)]);
}

QIcon amostra(const QColor &c)
{
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter pt(&p);
    if (c.alpha() == 0) {
        pt.setPen(QColor(160, 160, 160));
        pt.drawRect(0, 0, 13, 13);
        pt.drawLine(0, 13, 13, 0);
    } else {
        pt.fillRect(0, 0, 14, 14, c);
        pt.setPen(QColor(90, 90, 90));
        pt.drawRect(0, 0, 13, 13);
    }
    return QIcon(p);
}

}  // namespace

namespace ui {

// ---------------------------------------------------------------- Tela

Tela::Tela(Editor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_elastico = new QRubberBand(QRubberBand::Rectangle, this);
    connect(&m_editor, &Editor::mudou, this, &Tela::refaz);
    connect(&m_editor, &Editor::selecaoMudou, this, qOverload<>(&QWidget::update));
    refaz();
}

double Tela::pxPorMm() const { return m_zoom / 100.0 * 96.0 / 25.4; }

void Tela::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 25, 400);
    refaz();
}

void Tela::refaz()
{
    const double k = pxPorMm();
    m_topoFaixa.clear();
    int y = kIntervalo;
    for (int b = 0; b < m_editor.bandCount(); ++b) {
        m_topoFaixa.push_back(y);
        y += kFaixa + std::max(kCorpoMin, int(std::ceil(m_editor.band(b).height * k))) + kIntervalo;
    }
    m_desenhoValido = false;
    resize(sizeHint());
    update();
}

QSize Tela::sizeHint() const
{
    const int w = kMargem * 2 + int(std::ceil(m_editor.report().page.printableWidth() * pxPorMm()));
    int h = kIntervalo;
    if (!m_topoFaixa.empty()) {
        const QRect last = corpoBanda(int(m_topoFaixa.size()) - 1);
        h = last.bottom() + 1 + kIntervalo * 4;
    }
    return QSize(std::max(w, 300), std::max(h, 200));
}

QRect Tela::corpoBanda(int b) const
{
    const double k = pxPorMm();
    const int w = int(std::ceil(m_editor.report().page.printableWidth() * k));
    const int h = std::max(kCorpoMin, int(std::ceil(m_editor.band(b).height * k)));
    return QRect(kMargem, m_topoFaixa.at(size_t(b)) + kFaixa, w, h);
}

QRectF Tela::retanguloItem(ItemRef r) const
{
    const double k = pxPorMm();
    const rep::Item &i = m_editor.item(r);
    const QRect c = corpoBanda(r.band);
    return QRectF(c.left() + i.left * k, c.top() + i.top * k, i.width * k, i.height * k);
}

void Tela::insereNaProximaVez(std::optional<rep::ItemKind> kind)
{
    m_inserir = kind;
    setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

QRectF Tela::alca(const QRectF &r, int n) const
{
    const double xs[] = {r.left(), r.center().x(), r.right(), r.right(), r.right(), r.center().x(), r.left(), r.left()};
    const double ys[] = {r.top(), r.top(), r.top(), r.center().y(), r.bottom(), r.bottom(), r.bottom(), r.center().y()};
    return QRectF(xs[n] - kAlca / 2.0, ys[n] - kAlca / 2.0, kAlca, kAlca);
}

int Tela::alcaEm(QPoint p) const
{
    if (m_editor.selecao().size() != 1)
        return -1;
    const QRectF r = retanguloItem(m_editor.selecao().front());
    for (int n = 0; n < 8; ++n)
        if (alca(r, n).adjusted(-2, -2, 2, 2).contains(p))
            return n;
    return -1;
}

int Tela::bandaEm(int y, bool *naFaixa, bool *naBorda) const
{
    for (int b = 0; b < int(m_topoFaixa.size()); ++b) {
        const QRect c = corpoBanda(b);
        if (y >= m_topoFaixa[size_t(b)] && y <= c.bottom() + kIntervalo / 2 + 1) {
            if (naFaixa) *naFaixa = y < c.top();
            if (naBorda) *naBorda = std::abs(y - c.bottom()) <= kBorda / 2 + 1 && y >= c.top() + 2;
            return b;
        }
    }
    return -1;
}

std::optional<ItemRef> Tela::itemEm(QPoint p) const
{
    // The last item of a band paints on top: search from the end. Thin items
    // (lines) get a few pixels around them.
    for (int b = m_editor.bandCount() - 1; b >= 0; --b) {
        const int n = int(m_editor.band(b).items.size());
        for (int i = n - 1; i >= 0; --i) {
            QRectF r = retanguloItem({b, i});
            if (r.width() < 6) r.adjust(-3, 0, 3, 0);
            if (r.height() < 6) r.adjust(0, -3, 0, 3);
            if (r.contains(p))
                return ItemRef{b, i};
        }
    }
    return std::nullopt;
}

void Tela::paintEvent(QPaintEvent *)
{
    const double k = pxPorMm();
    const rep::Report &rel = m_editor.report();
    if (!m_desenhoValido) {
        std::vector<double> tops;
        for (int b = 0; b < m_editor.bandCount(); ++b)
            tops.push_back(corpoBanda(b).top() / k);
        m_desenho = documentoDesenho(rel, tops, rel.page.printableWidth());
        m_desenhoValido = true;
    }
    QPainter p(this);
    p.fillRect(rect(), QColor(226, 229, 234));
    QFont fonteFaixa = font();
    fonteFaixa.setPointSizeF(8.5);
    for (int b = 0; b < m_editor.bandCount(); ++b) {
        const rep::Band &band = m_editor.band(b);
        const QRect c = corpoBanda(b);
        const QRect faixa(c.left(), m_topoFaixa[size_t(b)], c.width(), kFaixa);
        const bool atual = b == m_editor.bandaAtual();
        p.fillRect(faixa, atual ? QColor(92, 128, 176) : QColor(168, 178, 192));
        p.setPen(Qt::white);
        p.setFont(fonteFaixa);
        const int g = m_editor.groupOfBand(b);
        QString titulo = nomeTipoBanda(rel, band, g);
        if (!nomePadraoBanda(band)) titulo += QStringLiteral("  ·  ") + band.name;
        if (g >= 0 && band.kind == rep::BandKind::GroupHeader && !rel.groups[size_t(g)].breakField.isEmpty())
            titulo += QStringLiteral("  ·  quebra: ") + rel.groups[size_t(g)].breakField;
        if (!band.visible)
            titulo += QStringLiteral("  (oculta)");
        p.drawText(faixa.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, titulo);
        p.drawText(faixa.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QStringLiteral("%1 mm").arg(QLocale().toString(band.height, 'f', 1)));
        p.fillRect(c, band.visible ? Qt::white : QColor(244, 244, 244));
        if (!band.visible)
            p.fillRect(c, QBrush(QColor(215, 215, 215), Qt::BDiagPattern));
        // The grid: dots where snapping lands, thinned out when they would crowd.
        if (m_editor.ajustaGrade && m_editor.grade > 0) {
            double passo = m_editor.grade;
            while (passo * k < 8)
                passo *= 5;
            p.setPen(QColor(200, 206, 214));
            for (double y = 0; y * k <= c.height(); y += passo)
                for (double x = 0; x * k <= c.width(); x += passo)
                    p.drawPoint(QPointF(c.left() + x * k, c.top() + y * k));
        }
    }
    // The items, by the engine's own painting.
    p.save();
    p.translate(kMargem, 0);
    rep::paintPage(p, m_desenho, 0, k);
    p.restore();
    // Outlines: every item faintly (empty and hidden ones stay findable), images
    // without a picture as a placeholder, the selection with its handles.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int b = 0; b < m_editor.bandCount(); ++b) {
        const auto &items = m_editor.band(b).items;
        for (int i = 0; i < int(items.size()); ++i) {
            const rep::Item &it = items[size_t(i)];
            const QRectF r = retanguloItem({b, i});
            if (it.kind == rep::ItemKind::Image) {
                p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
                p.drawRect(r);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("Imagem"));
            }
            if (!it.visible) {
                p.setPen(QPen(QColor(200, 90, 90), 1, Qt::DashLine));
                p.drawRect(r);
            } else if (it.kind != rep::ItemKind::Line) {
                p.setPen(QPen(QColor(200, 205, 215), 1, Qt::DotLine));
                p.drawRect(r);
            }
        }
    }
    const bool unico = m_editor.selecao().size() == 1;
    for (ItemRef s : m_editor.selecao()) {
        const QRectF r = retanguloItem(s);
        p.setPen(QPen(QColor(0, 110, 230), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (unico) {
            p.setBrush(QColor(0, 110, 230));
            for (int n = 0; n < 8; ++n)
                p.drawRect(alca(r, n));
            p.setBrush(Qt::NoBrush);
        }
    }
    if (m_modo == Modo::AlturaBanda && m_banda >= 0) {
        const QRect c = corpoBanda(m_banda);
        const int y = c.top() + int(std::lround(m_alturaNova * k));
        p.setPen(QPen(QColor(0, 110, 230), 1, Qt::DashLine));
        p.drawLine(c.left(), y, c.right(), y);
    }
}

void Tela::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    m_inicio = pos;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    bool naFaixa = false, naBorda = false;
    const int b = bandaEm(pos.y(), &naFaixa, &naBorda);
    if (m_inserir) {
        if (b >= 0 && !naFaixa) {
            const double k = pxPorMm();
            const QRect c = corpoBanda(b);
            m_editor.adiciona(b, *m_inserir, QPointF((pos.x() - c.left()) / k, (pos.y() - c.top()) / k));
        }
        insereNaProximaVez(std::nullopt);
        return;
    }
    if (const int a = alcaEm(pos); a >= 0 && !shift) {
        m_modo = Modo::Redimensionar;
        m_alca = a;
        const rep::Item &i = m_editor.item(m_editor.selecao().front());
        m_retInicial = QRectF(i.left, i.top, i.width, i.height);
        m_editor.iniciaArrasto();
        return;
    }
    if (const auto r = itemEm(pos)) {
        if (shift) {
            m_editor.alternaSelecao(*r);
            m_modo = Modo::Nada;
            return;
        }
        const auto &sel = m_editor.selecao();
        if (std::find(sel.begin(), sel.end(), *r) == sel.end())
            m_editor.seleciona({*r});
        else if (sel.front() != *r) {
            // The clicked item becomes the anchor that alignment follows.
            auto v = sel;
            v.erase(std::find(v.begin(), v.end(), *r));
            v.insert(v.begin(), *r);
            m_editor.seleciona(v);
        }
        m_modo = Modo::Mover;
        m_arrastou = false;
        m_editor.iniciaArrasto();
        return;
    }
    if (naBorda && b >= 0) {
        m_modo = Modo::AlturaBanda;
        m_banda = b;
        m_alturaNova = m_editor.band(b).height;
        m_editor.selecionaBanda(b);
        return;
    }
    if (!shift)
        m_editor.limpaSelecao();
    m_editor.selecionaBanda(b);
    m_modo = Modo::Selecionar;
    m_elastico->setGeometry(QRect(pos, QSize()));
    m_elastico->show();
}

void Tela::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const double k = pxPorMm();
    const int b = bandaEm(pos.y());
    if (b >= 0) {
        const QRect c = corpoBanda(b);
        emit posicao(QStringLiteral("%1  ·  X: %2 mm  Y: %3 mm")
                         .arg(m_editor.band(b).name, QLocale().toString((pos.x() - c.left()) / k, 'f', 1),
                              QLocale().toString((pos.y() - c.top()) / k, 'f', 1)));
    }
    const QPointF d = QPointF(pos - m_inicio) / k;
    switch (m_modo) {
    case Modo::Mover:
        // A click must not move: snapping would pull an item that is off the grid.
        if (!m_arrastou && (pos - m_inicio).manhattanLength() < QApplication::startDragDistance())
            return;
        m_arrastou = true;
        m_editor.move(m_editor.selecao(), d.x(), d.y(), Juncao::Arrasto);
        return;
    case Modo::Redimensionar: {
        QRectF r = m_retInicial;
        if (m_alca == 0 || m_alca == 6 || m_alca == 7) r.setLeft(std::min(r.left() + d.x(), r.right()));
        if (m_alca == 2 || m_alca == 3 || m_alca == 4) r.setRight(std::max(r.right() + d.x(), r.left()));
        if (m_alca == 0 || m_alca == 1 || m_alca == 2) r.setTop(std::min(r.top() + d.y(), r.bottom()));
        if (m_alca == 4 || m_alca == 5 || m_alca == 6) r.setBottom(std::max(r.bottom() + d.y(), r.top()));
        m_editor.redimensiona(m_editor.selecao().front(), r, Juncao::Arrasto);
        return;
    }
    case Modo::Selecionar:
        m_elastico->setGeometry(QRect(m_inicio, pos).normalized());
        return;
    case Modo::AlturaBanda: {
        double h = m_editor.band(m_banda).height + d.y();
        if (m_editor.ajustaGrade && m_editor.grade > 0)
            h = std::round(h / m_editor.grade) * m_editor.grade;
        m_alturaNova = std::clamp(h, 0.0, 2000.0);
        update();
        return;
    }
    case Modo::Nada:
        break;
    }
    if (m_inserir)
        return;
    bool naBorda = false;
    bandaEm(pos.y(), nullptr, &naBorda);
    const int a = alcaEm(pos);
    if (a >= 0)
        setCursor(a == 0 || a == 4 ? Qt::SizeFDiagCursor : a == 2 || a == 6 ? Qt::SizeBDiagCursor
                  : a == 1 || a == 5 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else if (itemEm(pos))
        setCursor(Qt::SizeAllCursor);
    else if (naBorda)
        setCursor(Qt::SplitVCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void Tela::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Modo modo = m_modo;
    m_modo = Modo::Nada;
    if (modo == Modo::Selecionar) {
        const QRect area = m_elastico->geometry();
        m_elastico->hide();
        if (area.width() < 3 && area.height() < 3)
            return;
        std::vector<ItemRef> v = (e->modifiers() & Qt::ShiftModifier) ? m_editor.selecao() : std::vector<ItemRef>{};
        for (int b = 0; b < m_editor.bandCount(); ++b)
            for (int i = 0; i < int(m_editor.band(b).items.size()); ++i)
                if (area.intersects(retanguloItem({b, i}).toAlignedRect().adjusted(0, 0, 1, 1)))
                    v.push_back({b, i});
        m_editor.seleciona(v);
    } else if (modo == Modo::AlturaBanda) {
        m_editor.defineBanda(m_banda, QStringLiteral("height"), m_alturaNova);
        update();
    }
}

void Tela::keyPressEvent(QKeyEvent *e)
{
    int dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Delete:
        m_editor.removeSelecao();
        return;
    case Qt::Key_Escape:
        if (m_inserir || !m_editor.selecao().empty()) {
            insereNaProximaVez(std::nullopt);
            m_editor.limpaSelecao();
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // Arrows: a grid step (0.1 mm with Ctrl); with Shift they resize.
    const double passo = (e->modifiers() & Qt::ControlModifier) ? 0.1
                         : m_editor.ajustaGrade && m_editor.grade > 0 ? m_editor.grade : 0.5;
    m_editor.toque(dx, dy, e->modifiers() & Qt::ShiftModifier, passo);
}

// ---------------------------------------------------------------- JanelaDesigner

JanelaDesigner::JanelaDesigner(const rep::Report &layout, const rep::DataSource *dados, QWidget *parent)
    : QDialog(parent), m_editor(layout), m_dados(dados), m_salvo(layout)
{
    setObjectName(QStringLiteral("JanelaDesigner"));
    setWindowTitle(QStringLiteral("Desenho do relatório - %1[*]").arg(layout.documentTitle.isEmpty() ? layout.name : layout.documentTitle));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_tela = new Tela(m_editor);
    m_rolagem = new QScrollArea;
    m_rolagem->setWidget(m_tela);
    m_rolagem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_rolagem->setBackgroundRole(QPalette::Mid);

    auto *barra = new QToolBar;
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_salvar = barra->addAction(QStringLiteral("Salvar"), this, &JanelaDesigner::salva);
    m_salvar->setShortcut(QKeySequence::Save);
    m_desfazer = m_editor.undo().createUndoAction(this, QStringLiteral("Desfazer"));
    m_desfazer->setShortcut(QKeySequence::Undo);
    m_refazer = m_editor.undo().createRedoAction(this, QStringLiteral("Refazer"));
    // Ctrl+Y as on Windows, beside the platform's own keys.
    QList<QKeySequence> refazer = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!refazer.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) refazer << QKeySequence(Qt::CTRL | Qt::Key_Y);
    m_refazer->setShortcuts(refazer);
    // Short captions on the bar; the full text of the step in the tooltip.
    for (QAction *a : {m_desfazer, m_refazer}) {
        connect(a, &QAction::changed, a, [a, curto = a == m_desfazer ? QStringLiteral("Desfazer") : QStringLiteral("Refazer")] {
            if (a->text() != curto) {
                a->setToolTip(a->text());
                a->setIconText(curto);
            }
        });
        a->setIconText(a == m_desfazer ? QStringLiteral("Desfazer") : QStringLiteral("Refazer"));
    }
    barra->addAction(m_desfazer);
    barra->addAction(m_refazer);
    barra->addSeparator();
    auto *inserir = new QToolButton;
    inserir->setText(QStringLiteral("Incluir"));
    inserir->setPopupMode(QToolButton::InstantPopup);
    auto *menuInserir = new QMenu(inserir);
    for (int k = 0; k <= int(rep::ItemKind::SystemVar); ++k)
        menuInserir->addAction(nomeTipoItem(rep::ItemKind(k)), this, [this, k] {
            m_tela->insereNaProximaVez(rep::ItemKind(k));
            m_status->showMessage(QStringLiteral("Clique na banda onde o componente será incluído (Esc cancela)."));
        });
    inserir->setMenu(menuInserir);
    barra->addWidget(inserir);
    barra->addAction(QStringLiteral("Excluir"), this, [this] { m_editor.removeSelecao(); })->setToolTip(QStringLiteral("Excluir os componentes selecionados (Del)"));
    auto *alinhar = new QToolButton;
    alinhar->setText(QStringLiteral("Alinhar"));
    alinhar->setPopupMode(QToolButton::InstantPopup);
    auto *menuAlinhar = new QMenu(alinhar);
    const std::pair<const char *, Alinhamento> alinhamentos[] = {
        {"Pela esquerda", Alinhamento::Esquerda},        {"Pela direita", Alinhamento::Direita},
        {"Pelo topo", Alinhamento::Topo},                {"Pela base", Alinhamento::Base},
        {"Centros na horizontal", Alinhamento::CentroHorizontal}, {"Centros na vertical", Alinhamento::CentroVertical},
        {"Mesma largura", Alinhamento::MesmaLargura},    {"Mesma altura", Alinhamento::MesmaAltura}};
    for (const auto &[texto, como] : alinhamentos)
        menuAlinhar->addAction(QString::fromUtf8(texto), this, [this, c = como] { m_editor.alinha(c); });
    menuAlinhar->addSeparator();
    menuAlinhar->addAction(QStringLiteral("Distribuir na horizontal"), this, [this] { m_editor.distribui(Distribuicao::Horizontal); });
    menuAlinhar->addAction(QStringLiteral("Distribuir na vertical"), this, [this] { m_editor.distribui(Distribuicao::Vertical); });
    menuAlinhar->addSeparator();
    menuAlinhar->addAction(QStringLiteral("Ajustar à grade"), this, [this] { m_editor.encaixaNaGrade(); });
    alinhar->setMenu(menuAlinhar);
    alinhar->setToolTip(QStringLiteral("Alinha os selecionados pelo primeiro"));
    barra->addWidget(alinhar);
    barra->addSeparator();
    QAction *grade = barra->addAction(QStringLiteral("Grade"));
    grade->setCheckable(true);
    grade->setChecked(m_editor.ajustaGrade);
    grade->setToolTip(QStringLiteral("Ajustar posições e tamanhos à grade"));
    auto *passo = new QDoubleSpinBox;
    passo->setRange(0.1, 20);
    passo->setDecimals(1);
    passo->setSingleStep(0.5);
    passo->setSuffix(QStringLiteral(" mm"));
    passo->setValue(m_editor.grade);
    barra->addWidget(passo);
    connect(grade, &QAction::toggled, this, [this](bool on) { m_editor.ajustaGrade = on; m_tela->update(); });
    connect(passo, &QDoubleSpinBox::valueChanged, this, [this](double v) { m_editor.grade = v; m_tela->update(); });
    barra->addSeparator();
    barra->addWidget(new QLabel(QStringLiteral(" Zoom ")));
    auto *zoom = new QSpinBox;
    zoom->setRange(25, 400);
    zoom->setSingleStep(25);
    zoom->setSuffix(QStringLiteral(" %"));
    zoom->setValue(m_tela->zoom());
    barra->addWidget(zoom);
    connect(zoom, &QSpinBox::valueChanged, m_tela, &Tela::setZoom);
    barra->addSeparator();
    m_visualizar = barra->addAction(QStringLiteral("Visualizar"), this, [this] { visualiza(m_editor.report()); });
    m_visualizar->setToolTip(QStringLiteral("Visualizar o relatório com os dados atuais"));
    barra->addAction(QStringLiteral("Fechar"), this, &QDialog::reject);

    auto *painel = new QWidget;
    montaPainel(painel);
    auto *rolagemPainel = new QScrollArea;
    rolagemPainel->setWidget(painel);
    rolagemPainel->setWidgetResizable(true);
    rolagemPainel->setMinimumWidth(330);
    rolagemPainel->setFrameShape(QFrame::NoFrame);

    auto *divisao = new QSplitter;
    divisao->addWidget(m_rolagem);
    divisao->addWidget(rolagemPainel);
    divisao->setStretchFactor(0, 1);
    divisao->setStretchFactor(1, 0);

    m_status = new QStatusBar;
    m_status->setSizeGripEnabled(false);
    auto *posicao = new QLabel;
    posicao->setMinimumWidth(320);
    m_status->addPermanentWidget(posicao);
    connect(m_tela, &Tela::posicao, posicao, &QLabel::setText);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(barra);
    l->addWidget(divisao, 1);
    l->addWidget(m_status);

    visualiza = [this](const rep::Report &r) {
        try {
            rep::PreviewDialog p(rep::layoutReport(r, m_dados), 100, this);
            p.setWindowState(p.windowState() | Qt::WindowMaximized);
            p.exec();
        } catch (const rep::Error &e) {
            QMessageBox::warning(this, windowTitle(), e.message());
        }
    };
    m_visualizar->setEnabled(true);

    // A drag changes the report at every mouse move: the lists are left alone then.
    connect(&m_editor, &Editor::mudou, this, [this] { atualizaPainel(false); });
    connect(&m_editor, &Editor::selecaoMudou, this, [this] { atualizaPainel(true); });
    connect(&m_editor.undo(), &QUndoStack::cleanChanged, this, [this](bool limpo) {
        m_salvar->setEnabled(!limpo);
        setWindowModified(!limpo);
    });
    m_salvar->setEnabled(false);
    // Enter in a field applies it; no button of the panel is pressed by it.
    for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
    shell::ui::ajustaATela(this, QSize(1280, 860));
    atualizaPainel();
    m_tela->setFocus();
}

QStringList JanelaDesigner::campos(bool fontes) const
{
    std::set<QString> v;
    if (m_dados) {
        for (const QString &c : m_dados->fieldNames())
            v.insert(c);
        if (fontes)
            for (const QString &f : m_dados->sourceNames())
                if (const rep::DataSource *s = m_dados->source(f))
                    for (const QString &c : s->fieldNames())
                        v.insert(f + u'.' + c);
    }
    // Fields the layout already uses count too: a source may not say its fields.
    for (const rep::Band *b : m_editor.report().bands())
        for (const rep::Item &i : b->items)
            if (!i.field.isEmpty() && (fontes || i.source.isEmpty()))
                v.insert(Editor::propriedade(i, QStringLiteral("field")).toString());
    for (const rep::Group &g : m_editor.report().groups)
        if (!g.breakField.isEmpty())
            v.insert(g.breakField);
    return QStringList(v.begin(), v.end());
}

void JanelaDesigner::montaPainel(QWidget *painel)
{
    auto *l = new QVBoxLayout(painel);
    m_grpItem = new QGroupBox(QStringLiteral("Componente"));
    m_formItem = new QFormLayout(m_grpItem);
    m_formItem->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_tipo = new QLabel;
    m_formItem->addRow(QStringLiteral("Tipo:"), m_tipo);
    m_nome = new QLineEdit;
    m_nome->setObjectName(QStringLiteral("edNome"));
    m_formItem->addRow(QStringLiteral("Nome:"), m_nome);
    auto mm = [](const QString &nome) {
        auto *s = new QDoubleSpinBox;
        s->setObjectName(nome);
        s->setRange(0, 2000);
        s->setDecimals(2);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        s->setKeyboardTracking(false);
        return s;
    };
    m_esq = mm(QStringLiteral("spEsquerda"));
    m_topo = mm(QStringLiteral("spTopo"));
    m_larg = mm(QStringLiteral("spLargura"));
    m_alt = mm(QStringLiteral("spAltura"));
    auto *pos = new QHBoxLayout;
    pos->addWidget(m_esq);
    pos->addWidget(m_topo);
    auto *tam = new QHBoxLayout;
    tam->addWidget(m_larg);
    tam->addWidget(m_alt);
    m_formItem->addRow(QStringLiteral("Esquerda / topo:"), pos);
    m_formItem->addRow(QStringLiteral("Largura / altura:"), tam);
    m_texto = new QLineEdit;
    m_texto->setObjectName(QStringLiteral("edTexto"));
    m_formItem->addRow(QStringLiteral("Texto:"), m_texto);
    m_campo = new QComboBox;
    m_campo->setEditable(true);
    m_campo->setInsertPolicy(QComboBox::NoInsert);
    m_formItem->addRow(QStringLiteral("Campo:"), m_campo);
    m_imprimeSe = new QLineEdit;
    m_imprimeSe->setObjectName(QStringLiteral("edImprimeSe"));
    m_imprimeSe->setPlaceholderText(QStringLiteral("CAMPO ou FONTE.CAMPO; ..."));
    m_imprimeSe->setToolTip(QStringLiteral("Imprime só quando cada campo citado está preenchido (não vazio, zero, \"N\" ou falso)."));
    m_formItem->addRow(QStringLiteral("Imprime se:"), m_imprimeSe);
    m_formato = new QLineEdit;
    m_formato->setPlaceholderText(QStringLiteral("#,0.00;-#,0.00"));
    m_formItem->addRow(QStringLiteral("Formato:"), m_formato);
    m_total = new QComboBox;
    m_total->addItems({QStringLiteral("Soma"), QStringLiteral("Contagem"), QStringLiteral("Mínimo"), QStringLiteral("Máximo"),
                       QStringLiteral("Média")});
    m_formItem->addRow(QStringLiteral("Total:"), m_total);
    m_zera = new QComboBox;
    m_formItem->addRow(QStringLiteral("Zera no grupo:"), m_zera);
    m_antecipa = new QCheckBox(QStringLiteral("Total do grupo inteiro já no cabeçalho"));
    m_formItem->addRow(QString(), m_antecipa);
    m_sistema = new QComboBox;
    m_sistema->addItems({QStringLiteral("Página"), QStringLiteral("Total de páginas"), QStringLiteral("Página x de y"),
                         QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("Data e hora")});
    m_formItem->addRow(QStringLiteral("Valor:"), m_sistema);
    m_fonte = new QFontComboBox;
    m_formItem->addRow(QStringLiteral("Fonte:"), m_fonte);
    auto *estilo = new QHBoxLayout;
    m_tamanho = new QDoubleSpinBox;
    m_tamanho->setRange(1, 400);
    m_tamanho->setDecimals(1);
    m_tamanho->setSuffix(QStringLiteral(" pt"));
    m_tamanho->setKeyboardTracking(false);
    estilo->addWidget(m_tamanho);
    auto botao = [&estilo](const QString &t, bool negrito, bool italico, bool sublinhado) {
        auto *b = new QToolButton;
        b->setText(t);
        b->setCheckable(true);
        QFont f = b->font();
        f.setBold(negrito);
        f.setItalic(italico);
        f.setUnderline(sublinhado);
        b->setFont(f);
        estilo->addWidget(b);
        return b;
    };
    m_negrito = botao(QStringLiteral("N"), true, false, false);
    m_negrito->setToolTip(QStringLiteral("Negrito"));
    m_italico = botao(QStringLiteral("I"), false, true, false);
    m_italico->setToolTip(QStringLiteral("Itálico"));
    m_sublinhado = botao(QStringLiteral("S"), false, false, true);
    m_sublinhado->setToolTip(QStringLiteral("Sublinhado"));
    estilo->addStretch(1);
    m_formItem->addRow(QStringLiteral("Tamanho:"), estilo);
    m_linhaEstilo = estilo;
    auto *alinha = new QHBoxLayout;
    m_alinhaH = new QComboBox;
    m_alinhaH->addItems({QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita")});
    m_alinhaV = new QComboBox;
    m_alinhaV->addItems({QStringLiteral("Topo"), QStringLiteral("Meio"), QStringLiteral("Base")});
    alinha->addWidget(m_alinhaH);
    alinha->addWidget(m_alinhaV);
    m_formItem->addRow(QStringLiteral("Alinhamento:"), alinha);
    m_linhaAlinha = alinha;
    m_corTexto = new QPushButton(QStringLiteral("Texto"));
    m_corFundo = new QPushButton(QStringLiteral("Fundo"));
    m_corBorda = new QPushButton(QStringLiteral("Borda"));
    auto *cores = new QHBoxLayout;
    cores->addWidget(m_corTexto);
    cores->addWidget(m_corFundo);
    cores->addWidget(m_corBorda);
    m_formItem->addRow(QStringLiteral("Cores:"), cores);
    m_linhaCores = cores;
    m_borda = new QDoubleSpinBox;
    m_borda->setRange(0, 20);
    m_borda->setDecimals(2);
    m_borda->setSingleStep(0.1);
    m_borda->setSuffix(QStringLiteral(" mm"));
    m_borda->setKeyboardTracking(false);
    m_formItem->addRow(QStringLiteral("Espessura da borda:"), m_borda);
    m_direcao = new QComboBox;
    m_direcao->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    m_formItem->addRow(QStringLiteral("Direção:"), m_direcao);
    auto *imagem = new QHBoxLayout;
    m_imagem = new QLineEdit;
    auto *procura = new QToolButton;
    procura->setText(QStringLiteral("..."));
    imagem->addWidget(m_imagem, 1);
    imagem->addWidget(procura);
    m_formItem->addRow(QStringLiteral("Arquivo:"), imagem);
    m_linhaImagem = imagem;
    m_proporcao = new QCheckBox(QStringLiteral("Manter proporção"));
    m_formItem->addRow(QString(), m_proporcao);
    m_quebra = new QCheckBox(QStringLiteral("Quebrar linhas"));
    m_estica = new QCheckBox(QStringLiteral("Esticar"));
    m_ancora = new QCheckBox(QStringLiteral("Preso à base da banda"));
    m_visivel = new QCheckBox(QStringLiteral("Visível"));
    auto *opcoes = new QGridLayout;
    opcoes->addWidget(m_visivel, 0, 0);
    opcoes->addWidget(m_estica, 0, 1);
    opcoes->addWidget(m_quebra, 1, 0);
    opcoes->addWidget(m_ancora, 1, 1);
    m_formItem->addRow(QString(), opcoes);
    l->addWidget(m_grpItem);

    m_grpBanda = new QGroupBox(QStringLiteral("Banda"));
    m_formBanda = new QFormLayout(m_grpBanda);
    m_nomeBanda = new QLabel;
    m_nomeBanda->setWordWrap(true);
    m_formBanda->addRow(QStringLiteral("Banda:"), m_nomeBanda);
    m_altBanda = mm(QStringLiteral("spAlturaBanda"));
    m_formBanda->addRow(QStringLiteral("Altura:"), m_altBanda);
    m_visivelBanda = new QCheckBox(QStringLiteral("Visível"));
    m_formBanda->addRow(QString(), m_visivelBanda);
    m_fonteBanda = new QComboBox;
    m_fonteBanda->setObjectName(QStringLiteral("cbFonteBanda"));
    m_fonteBanda->setToolTip(QStringLiteral("A banda imprime uma vez por linha da fonte escolhida."));
    m_formBanda->addRow(QStringLiteral("Repete por fonte:"), m_fonteBanda);
    m_quebraGrupo = new QComboBox;
    m_quebraGrupo->setEditable(true);
    m_quebraGrupo->setInsertPolicy(QComboBox::NoInsert);
    m_formBanda->addRow(QStringLiteral("Quebra pelo campo:"), m_quebraGrupo);
    m_repete = new QCheckBox(QStringLiteral("Repetir o cabeçalho em nova página"));
    m_formBanda->addRow(QString(), m_repete);
    m_novaPagina = new QCheckBox(QStringLiteral("Cada grupo em nova página"));
    m_formBanda->addRow(QString(), m_novaPagina);
    l->addWidget(m_grpBanda);
    l->addStretch(1);

    // Panel to model: every change is one edit of the selected items or the band.
    auto d = [this](const QString &nome) { return [this, nome](double v) { defineItem(nome, v); }; };
    auto dl = [this](const QString &nome) { return [this, nome](bool v) { defineItem(nome, v); }; };
    auto di = [this](const QString &nome) { return [this, nome](int v) { defineItem(nome, v); }; };
    connect(m_nome, &QLineEdit::editingFinished, this, [this] { defineItem(QStringLiteral("name"), m_nome->text()); });
    connect(m_texto, &QLineEdit::editingFinished, this, [this] { defineItem(QStringLiteral("text"), m_texto->text()); });
    connect(m_formato, &QLineEdit::editingFinished, this, [this] { defineItem(QStringLiteral("displayFormat"), m_formato->text()); });
    // A file the user names here may print from anywhere (rep::allowImageFile); one
    // only read from a stored layout must be inside the program's folder.
    connect(m_imagem, &QLineEdit::editingFinished, this, [this] {
        rep::allowImageFile(m_imagem->text());
        defineItem(QStringLiteral("imageFile"), m_imagem->text());
    });
    connect(m_campo, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_campo->lineEdit()->hasFocus()) defineItem(QStringLiteral("field"), t);
    });
    connect(m_campo->lineEdit(), &QLineEdit::editingFinished, this, [this] { defineItem(QStringLiteral("field"), m_campo->currentText()); });
    connect(m_esq, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("left")));
    connect(m_topo, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("top")));
    connect(m_larg, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("width")));
    connect(m_alt, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("height")));
    connect(m_tamanho, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("font.size")));
    connect(m_borda, &QDoubleSpinBox::valueChanged, this, d(QStringLiteral("penWidth")));
    connect(m_fonte, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) { defineItem(QStringLiteral("font.family"), f.family()); });
    connect(m_negrito, &QToolButton::toggled, this, dl(QStringLiteral("font.bold")));
    connect(m_italico, &QToolButton::toggled, this, dl(QStringLiteral("font.italic")));
    connect(m_sublinhado, &QToolButton::toggled, this, dl(QStringLiteral("font.underline")));
    auto alinhamento = [this] {
        static const int h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static const int v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        defineItem(QStringLiteral("alignment"), h[std::max(m_alinhaH->currentIndex(), 0)] | v[std::max(m_alinhaV->currentIndex(), 0)]);
    };
    connect(m_alinhaH, &QComboBox::currentIndexChanged, this, alinhamento);
    connect(m_alinhaV, &QComboBox::currentIndexChanged, this, alinhamento);
    connect(m_total, &QComboBox::currentIndexChanged, this, di(QStringLiteral("total")));
    connect(m_sistema, &QComboBox::currentIndexChanged, this, di(QStringLiteral("systemVar")));
    connect(m_direcao, &QComboBox::currentIndexChanged, this, di(QStringLiteral("lineDirection")));
    connect(m_zera, &QComboBox::currentIndexChanged, this, [this](int k) {
        defineItem(QStringLiteral("resetGroup"), k <= 0 ? QString() : m_zera->itemText(k));
    });
    connect(m_antecipa, &QCheckBox::toggled, this, dl(QStringLiteral("lookAhead")));
    connect(m_proporcao, &QCheckBox::toggled, this, dl(QStringLiteral("keepAspect")));
    connect(m_quebra, &QCheckBox::toggled, this, dl(QStringLiteral("wordWrap")));
    connect(m_estica, &QCheckBox::toggled, this, dl(QStringLiteral("stretch")));
    connect(m_ancora, &QCheckBox::toggled, this, dl(QStringLiteral("anchorBottom")));
    connect(m_visivel, &QCheckBox::toggled, this, dl(QStringLiteral("visible")));
    connect(m_corTexto, &QPushButton::clicked, this, [this] { escolheCor(QStringLiteral("font.color")); });
    connect(m_corFundo, &QPushButton::clicked, this, [this] { escolheCor(QStringLiteral("fillColor")); });
    connect(m_corBorda, &QPushButton::clicked, this, [this] { escolheCor(QStringLiteral("penColor")); });
    connect(procura, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Imagem"), m_imagem->text(),
                                                       QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp)"));
        if (!f.isEmpty()) {
            rep::allowImageFile(f);
            defineItem(QStringLiteral("imageFile"), f);
        }
    });
    connect(m_altBanda, &QDoubleSpinBox::valueChanged, this, [this](double v) { defineBanda(QStringLiteral("height"), v); });
    connect(m_visivelBanda, &QCheckBox::toggled, this, [this](bool v) { defineBanda(QStringLiteral("visible"), v); });
    connect(m_repete, &QCheckBox::toggled, this, [this](bool v) { defineBanda(QStringLiteral("reprintHeader"), v); });
    connect(m_novaPagina, &QCheckBox::toggled, this, [this](bool v) { defineBanda(QStringLiteral("newPage"), v); });
    connect(m_fonteBanda, &QComboBox::currentTextChanged, this, [this](const QString &t) { defineBanda(QStringLiteral("source"), t); });
    connect(m_imprimeSe, &QLineEdit::editingFinished, this, [this] { defineItem(QStringLiteral("printWhen"), m_imprimeSe->text()); });
    connect(m_quebraGrupo, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        if (!m_quebraGrupo->lineEdit()->hasFocus()) defineBanda(QStringLiteral("breakField"), t);
    });
    connect(m_quebraGrupo->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { defineBanda(QStringLiteral("breakField"), m_quebraGrupo->currentText()); });
}

void JanelaDesigner::defineItem(const QString &nome, const QVariant &valor)
{
    if (m_atualizando || m_editor.selecao().empty())
        return;
    auto alvo = m_editor.selecao();
    if (nome == QLatin1String("name"))
        alvo.resize(1);
    if (!m_editor.defineItem(alvo, nome, valor)) {
        m_status->showMessage(nome == QLatin1String("name") ? QStringLiteral("Nome vazio ou já usado por outro componente.")
                                                            : QStringLiteral("Valor inválido."),
                              5000);
        atualizaPainel();
    }
}

void JanelaDesigner::defineBanda(const QString &nome, const QVariant &valor)
{
    if (m_atualizando || m_editor.bandaAtual() < 0)
        return;
    if (!m_editor.defineBanda(m_editor.bandaAtual(), nome, valor))
        atualizaPainel();
}

void JanelaDesigner::escolheCor(const QString &propriedade)
{
    if (m_editor.selecao().empty())
        return;
    const QColor atual = Editor::propriedade(m_editor.item(m_editor.selecao().front()), propriedade).value<QColor>();
    const QColor c = QColorDialog::getColor(atual, this, QStringLiteral("Cor"), QColorDialog::ShowAlphaChannel);
    if (c.isValid())
        defineItem(propriedade, c);
}

void JanelaDesigner::atualizaPainel(bool listas)
{
    m_atualizando = true;
    const auto &sel = m_editor.selecao();
    m_grpItem->setEnabled(!sel.empty());
    if (!sel.empty()) {
        const rep::Item &i = m_editor.item(sel.front());
        m_grpItem->setTitle(sel.size() == 1 ? QStringLiteral("Componente")
                                            : QStringLiteral("Componentes (%1 selecionados)").arg(sel.size()));
        m_tipo->setText(nomeTipoItem(i.kind));
        m_nome->setText(i.name);
        m_nome->setEnabled(sel.size() == 1);
        m_esq->setValue(i.left);
        m_topo->setValue(i.top);
        m_larg->setValue(i.width);
        m_alt->setValue(i.height);
        m_texto->setText(i.text);
        if (listas) {
            m_campo->clear();
            m_campo->addItems(campos());
            m_zera->clear();
            m_zera->addItem(QStringLiteral("(o relatório inteiro)"));
            for (const rep::Group &g : m_editor.report().groups)
                m_zera->addItem(g.name);
        }
        m_campo->setCurrentText(Editor::propriedade(i, QStringLiteral("field")).toString());
        m_imprimeSe->setText(i.printWhen);
        m_formato->setText(i.displayFormat);
        m_total->setCurrentIndex(int(i.total));
        m_zera->setCurrentIndex(std::max(0, m_zera->findText(i.resetGroup, Qt::MatchFixedString)));
        m_antecipa->setChecked(i.lookAhead);
        m_sistema->setCurrentIndex(int(i.systemVar));
        m_fonte->setCurrentFont(QFont(i.font.family));
        m_tamanho->setValue(i.font.size);
        m_negrito->setChecked(i.font.bold);
        m_italico->setChecked(i.font.italic);
        m_sublinhado->setChecked(i.font.underline);
        const int h = i.alignment & Qt::AlignHorizontal_Mask, v = i.alignment & Qt::AlignVertical_Mask;
        m_alinhaH->setCurrentIndex(h & Qt::AlignRight ? 2 : h & Qt::AlignHCenter ? 1 : 0);
        m_alinhaV->setCurrentIndex(v & Qt::AlignBottom ? 2 : v & Qt::AlignVCenter ? 1 : 0);
        m_corTexto->setIcon(amostra(i.font.color));
        m_corFundo->setIcon(amostra(i.fillColor));
        m_corBorda->setIcon(amostra(i.penColor));
        m_borda->setValue(i.penWidth);
        m_direcao->setCurrentIndex(int(i.lineDirection));
        m_imagem->setText(i.imageFile);
        m_proporcao->setChecked(i.keepAspect);
        m_quebra->setChecked(i.wordWrap);
        m_estica->setChecked(i.stretch);
        m_ancora->setChecked(i.anchorBottom);
        m_visivel->setChecked(i.visible);
        // Only the rows that mean something for the kind.
        using K = rep::ItemKind;
        const bool texto = i.isText();
        m_formItem->setRowVisible(m_texto, i.kind == K::Label || i.kind == K::Memo || i.kind == K::SystemVar);
        m_formItem->setRowVisible(m_campo, i.kind == K::Field || i.kind == K::Memo || i.kind == K::Total || i.kind == K::Image);
        m_formItem->setRowVisible(m_formato, i.kind == K::Field || i.kind == K::Total || i.kind == K::Memo || i.kind == K::SystemVar);
        m_formItem->setRowVisible(m_total, i.kind == K::Total);
        m_formItem->setRowVisible(m_zera, i.kind == K::Total);
        m_formItem->setRowVisible(m_antecipa, i.kind == K::Total);
        m_formItem->setRowVisible(m_sistema, i.kind == K::SystemVar);
        m_formItem->setRowVisible(m_fonte, texto);
        m_formItem->setRowVisible(m_linhaEstilo, texto);
        m_formItem->setRowVisible(m_linhaAlinha, texto);
        m_corTexto->setVisible(texto);
        m_corFundo->setVisible(i.kind == K::Rectangle);
        m_corBorda->setVisible(i.kind == K::Rectangle || i.kind == K::Line);
        m_formItem->setRowVisible(m_linhaCores, texto || i.kind == K::Rectangle || i.kind == K::Line);
        m_formItem->setRowVisible(m_borda, i.kind == K::Rectangle || i.kind == K::Line);
        m_formItem->setRowVisible(m_direcao, i.kind == K::Line);
        m_formItem->setRowVisible(m_proporcao, i.kind == K::Image);
        m_formItem->setRowVisible(m_linhaImagem, i.kind == K::Image);
        m_quebra->setVisible(texto);
    }
    const int b = m_editor.bandaAtual();
    m_grpBanda->setEnabled(b >= 0);
    if (b >= 0) {
        const rep::Band &band = m_editor.band(b);
        const int g = m_editor.groupOfBand(b);
        m_nomeBanda->setText(nomeTipoBanda(m_editor.report(), band, g) + QStringLiteral(" (") + band.name + QStringLiteral(")"));
        m_altBanda->setValue(band.height);
        m_visivelBanda->setChecked(band.visible);
        const bool repete = band.kind != rep::BandKind::PageHeader && band.kind != rep::BandKind::PageFooter;
        m_formBanda->setRowVisible(m_fonteBanda, repete);
        if (repete) {
            if (listas) {
                m_fonteBanda->clear();
                m_fonteBanda->addItem(QString());
                if (m_dados)
                    m_fonteBanda->addItems(m_dados->sourceNames());
            }
            if (m_fonteBanda->findText(band.source, Qt::MatchFixedString) < 0)
                m_fonteBanda->addItem(band.source);
            m_fonteBanda->setCurrentIndex(m_fonteBanda->findText(band.source, Qt::MatchFixedString));
        }
        m_formBanda->setRowVisible(m_quebraGrupo, g >= 0);
        m_formBanda->setRowVisible(m_repete, g >= 0);
        m_formBanda->setRowVisible(m_novaPagina, g >= 0);
        if (g >= 0) {
            const rep::Group &gr = m_editor.report().groups[size_t(g)];
            if (listas) {
                m_quebraGrupo->clear();
                m_quebraGrupo->addItem(QString());
                m_quebraGrupo->addItems(campos(false));
            }
            m_quebraGrupo->setCurrentText(gr.breakField);
            m_repete->setChecked(gr.reprintHeader);
            m_novaPagina->setChecked(gr.newPage);
        }
    } else {
        m_nomeBanda->setText(QStringLiteral("(clique numa banda)"));
    }
    m_atualizando = false;
}

void JanelaDesigner::salva()
{
    try {
        const QByteArray bytes = m_editor.salva();
        m_salvo = rep::Report::load(bytes);
        m_salvou = true;
        m_status->showMessage(QStringLiteral("Layout salvo."), 4000);
    } catch (const rep::Error &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void JanelaDesigner::done(int r)
{
    if (m_editor.modificado()) {
        const auto resposta = QMessageBox::question(this, windowTitle(),
                                                    QStringLiteral("Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?"),
                                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (resposta == QMessageBox::Cancel)
            return;
        if (resposta == QMessageBox::Yes)
            salva();
    }
    (void)r;
    QDialog::done(m_salvou ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace ui

bool editaLayout(QWidget *parent, rep::Report &layout, const rep::DataSource *dados)
{
    ui::JanelaDesigner janela(layout, dados, parent);
    janela.setWindowState(janela.windowState() | Qt::WindowMaximized);
    janela.exec();
    if (!janela.salvou())
        return false;
    layout = janela.salvo();
    return true;
}

}  // namespace designer
