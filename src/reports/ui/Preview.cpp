#include "Preview.h"

#include "DataSource.h"
#include "IniFile.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace rep {

namespace {
constexpr int kGap = 12;  // px around and between pages
constexpr int kMinZoom = 10, kMaxZoom = 400;
}  // namespace

int zoomDoIni(const QString &zeltIni)
{
    const QString secao = QStringLiteral("PARAMINDIVIDUAL");
    if (!shell::iniTemSecao(zeltIni, secao))
        return 120;
    bool ok = false;
    const int zoom = shell::leIni(zeltIni, secao, QStringLiteral("ZOOM"), QStringLiteral("120")).trimmed().toInt(&ok);
    return ok && zoom > 0 ? std::clamp(zoom, kMinZoom, kMaxZoom) : 120;
}

// ---------------------------------------------------------------- PageView

PageView::PageView(const Document &doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
}

double PageView::pxPerMm() const { return m_zoom / 100.0 * 96.0 / 25.4; }

void PageView::setZoom(int percent)
{
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    resize(sizeHint());
    update();
}

QRect PageView::pageRect(int page) const
{
    const double k = pxPerMm();
    const int w = int(std::lround(m_doc.page().pageWidth() * k));
    const int h = int(std::lround(m_doc.page().pageHeight() * k));
    return QRect(kGap, kGap + page * (h + kGap), w, h);
}

int PageView::pageAt(int y) const
{
    const int step = pageRect(1).top() - pageRect(0).top();
    return std::clamp((y - kGap / 2) / std::max(step, 1), 0, std::max(m_doc.pageCount() - 1, 0));
}

QSize PageView::sizeHint() const
{
    const QRect last = pageRect(std::max(m_doc.pageCount() - 1, 0));
    return QSize(last.right() + kGap + 1, last.bottom() + kGap + 1);
}

void PageView::setHighlight(int page, const QRectF &mm)
{
    m_highlightPage = page;
    m_highlight = mm;
    update();
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor(128, 128, 128));
    const double k = pxPerMm();
    for (int pg = pageAt(event->rect().top()); pg < m_doc.pageCount(); ++pg) {
        const QRect r = pageRect(pg);
        if (r.top() > event->rect().bottom())
            break;
        p.fillRect(r.translated(3, 3), QColor(70, 70, 70));
        p.fillRect(r, Qt::white);
        p.save();
        p.setClipRect(r);
        p.translate(r.topLeft());
        paintPage(p, m_doc, pg, k);
        if (pg == m_highlightPage && !m_highlight.isEmpty()) {
            const QRectF h(m_highlight.x() * k, m_highlight.y() * k, m_highlight.width() * k, m_highlight.height() * k);
            p.fillRect(h, QColor(255, 220, 0, 90));
            p.setPen(QPen(QColor(230, 120, 0), 1.5));
            p.drawRect(h);
        }
        p.restore();
    }
}

// ---------------------------------------------------------------- PreviewDialog

PreviewDialog::PreviewDialog(Document doc, int zoom, QWidget *parent) : QDialog(parent), m_doc(std::move(doc))
{
    setWindowTitle(m_doc.report->documentTitle.isEmpty() ? m_doc.report->name : m_doc.report->documentTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    pdfOptions.author = m_doc.report->author;

    auto *bar = new QToolBar(this);
    bar->addAction(tr("Imprimir"), this, &PreviewDialog::print)->setShortcut(QKeySequence::Print);
    bar->addAction(tr("Salvar PDF"), this, &PreviewDialog::askSavePdf)->setShortcut(QKeySequence::Save);
    bar->addSeparator();
    bar->addAction(QStringLiteral("|<"), this, [this] { goToPage(0); })->setToolTip(tr("Primeira página"));
    bar->addAction(QStringLiteral("<"), this, [this] { goToPage(currentPage() - 1); })->setToolTip(tr("Página anterior"));
    m_page = new QSpinBox(bar);
    m_page->setRange(1, std::max(m_doc.pageCount(), 1));
    bar->addWidget(m_page);
    m_count = new QLabel(bar);
    bar->addWidget(m_count);
    bar->addAction(QStringLiteral(">"), this, [this] { goToPage(currentPage() + 1); })->setToolTip(tr("Próxima página"));
    bar->addAction(QStringLiteral(">|"), this, [this] { goToPage(m_doc.pageCount() - 1); })->setToolTip(tr("Última página"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("-"), this, [this] { setZoom(this->zoom() - 10); })->setToolTip(tr("Reduzir"));
    m_zoom = new QSpinBox(bar);
    m_zoom->setRange(kMinZoom, kMaxZoom);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setSingleStep(10);
    bar->addWidget(m_zoom);
    bar->addAction(QStringLiteral("+"), this, [this] { setZoom(this->zoom() + 10); })->setToolTip(tr("Ampliar"));
    bar->addAction(tr("Largura da página"), this, [this] {
        const double available = m_scroll->viewport()->width() - 2 * kGap;
        setZoom(int(available / (m_doc.page().pageWidth() * 96.0 / 25.4) * 100));
    });
    bar->addSeparator();
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(tr("Localizar texto"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(220);
    bar->addWidget(m_search);
    bar->addAction(tr("Localizar"), this, [this] {
        if (!m_search->text().isEmpty() && !findNext(m_search->text()))
            QMessageBox::information(this, windowTitle(), tr("Texto não encontrado: %1").arg(m_search->text()));
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (!m_search->text().isEmpty() && !findNext(m_search->text()))
            QMessageBox::information(this, windowTitle(), tr("Texto não encontrado: %1").arg(m_search->text()));
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { m_search->setFocus(); m_search->selectAll(); });

    m_view = new PageView(m_doc);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_page, &QSpinBox::valueChanged, this, [this](int v) { goToPage(v - 1); });
    connect(m_zoom, &QSpinBox::valueChanged, this, [this](int v) { setZoom(v); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateStatus(); });

    resize(1100, 800);
    setZoom(zoom);
    updateStatus();
}

int PreviewDialog::currentPage() const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Scrolled to the end, the last page is the one being read even when its top
    // is above the view.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        return std::max(m_doc.pageCount() - 1, 0);
    return m_view->pageAt(bar->value() + kGap);
}

void PreviewDialog::goToPage(int page)
{
    page = std::clamp(page, 0, std::max(m_doc.pageCount() - 1, 0));
    m_scroll->verticalScrollBar()->setValue(m_view->pageRect(page).top() - kGap / 2);
    updateStatus();
}

int PreviewDialog::zoom() const { return m_view->zoom(); }

void PreviewDialog::setZoom(int percent)
{
    const int page = currentPage();
    m_view->setZoom(percent);
    const QSignalBlocker block(m_zoom);
    m_zoom->setValue(m_view->zoom());
    goToPage(page);
}

void PreviewDialog::updateStatus()
{
    const QSignalBlocker block(m_page);
    m_page->setValue(currentPage() + 1);
    m_count->setText(tr(" de %1 ").arg(m_doc.pageCount()));
}

bool PreviewDialog::findNext(const QString &text)
{
    if (text != m_lastSearch) {
        m_lastSearch = text;
        m_hitPage = currentPage();
        m_hitBand = 0;
        m_hitItem = -1;
    }
    const int pages = m_doc.pageCount();
    // Walk the items after the last hit, round the whole document once.
    for (int step = 0; step <= pages; ++step) {
        const int pg = (m_hitPage + step) % std::max(pages, 1);
        const auto &bands = m_doc.pages[size_t(pg)].bands;
        for (int b = step == 0 ? m_hitBand : 0; b < int(bands.size()); ++b) {
            const auto &items = bands[size_t(b)].items;
            const int first = step == 0 && b == m_hitBand ? m_hitItem + 1 : 0;
            for (int i = first; i < int(items.size()); ++i) {
                if (!items[size_t(i)].text.contains(text, Qt::CaseInsensitive))
                    continue;
                m_hitPage = pg;
                m_hitBand = b;
                m_hitItem = i;
                const QRectF mm = items[size_t(i)].rect;
                m_view->setHighlight(pg, mm);
                if (currentPage() != pg)
                    goToPage(pg);
                const QRect page = m_view->pageRect(pg);
                const double k = m_view->pxPerMm();
                m_scroll->ensureVisible(page.left() + int(mm.center().x() * k), page.top() + int(mm.center().y() * k),
                                        int(mm.width() * k / 2) + 20, int(mm.height() * k / 2) + 60);
                updateStatus();
                return true;
            }
        }
        m_hitItem = -1;
    }
    m_view->setHighlight(-1, QRectF());
    return false;
}

void PreviewDialog::savePdf(const QString &path) { writePdf(m_doc, path, pdfOptions); }

void PreviewDialog::askSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Salvar como PDF"), m_doc.report->name + QStringLiteral(".pdf"),
                                                      tr("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    try {
        savePdf(path);
    } catch (const Error &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
    }
}

void PreviewDialog::print()
{
    if (m_doc.pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(m_doc.page()));
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    printer.setCreator(pdfOptions.author);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_doc.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0, last = m_doc.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage();
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        QMessageBox::warning(this, windowTitle(), tr("Não foi possível iniciar a impressão."));
        return;
    }
    paintPages(painter, printer, m_doc, first, last);
    painter.end();
}

// ---------------------------------------------------------------- print routine

void imprimeDocumento(Document doc, const OpcoesImpressao &opcoes, QWidget *parent)
{
    if (!opcoes.arquivo.trimmed().isEmpty()) {
        writePdf(doc, opcoes.arquivo, opcoes.pdf);
        return;
    }
    PreviewDialog dialog(std::move(doc), opcoes.zoom, parent);
    dialog.pdfOptions = opcoes.pdf;
    if (dialog.pdfOptions.author.isEmpty())
        dialog.pdfOptions.author = dialog.document().report->author;
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

void imprimeRelatorio(const Report &report, const DataSource *data, const OpcoesImpressao &opcoes, QWidget *parent,
                      const LayoutOptions &layout)
{
    imprimeDocumento(layoutReport(report, data, layout), opcoes, parent);
}

}  // namespace rep
