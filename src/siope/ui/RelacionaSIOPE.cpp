#include "RelacionaSIOPE.h"

#include "AguardeVista.h"
#include "Campos.h"
#include "Connections.h"
#include "Dialogos.h"
#include "ModeloEdicao.h"
#include "Relacionamento.h"
#include "Session.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <type_traits>

namespace siope::ui {

using shell::Botao;
using shell::Icone;
using shell::ui::Mensagem;

namespace {

template <class F>
auto protege(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        shell::ui::trataExcecao(std::current_exception());
        if constexpr (!std::is_void_v<decltype(f())>) return {};
    }
}

QPushButton *botao(const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    return b;
}

// The appropriation as currency.
class ModeloCampos : public ModeloEdicao {
public:
    using ModeloEdicao::ModeloEdicao;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.isValid() && campos().value(index.column()) == u"DOTAC") {
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            if (role == Qt::DisplayRole) {
                const db::Value &v = table()->value(index.row(), QStringLiteral("DOTAC"));
                return v.isNull() ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toCurrencyString(v.toDouble(), QStringLiteral("R$"));
            }
        }
        return ModeloEdicao::data(index, role);
    }
};

}  // namespace

TFRelacionaSIOPE::TFRelacionaSIOPE(shell::Tdm &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FRelacionaSIOPE"));
    setWindowTitle(QStringLiteral("(ZELT - SIOPE)"));
    resize(1100, 660);

    lblTitulo = new QLabel(kTituloRelacionaSiope, this);
    QFont ft = lblTitulo->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 5);
    lblTitulo->setFont(ft);

    PopupMenu1 = new QMenu(this);
    acLimparCampo = PopupMenu1->addAction(QStringLiteral("Limpar Campo [SIOPE]"), this, [this] { LimparCampo(); });
    acLimparTodos = PopupMenu1->addAction(QStringLiteral("Limpar Todos [SIOPE]"), this, [this] { LimparTodos(); });

    const QStringList campos{"SIOPE_ID",      "FICHA",        "CFPRO",         "EMPRESA",          "SUBFUNCAO",
                             "CATEC",         "NOME",         "FONTE_STN",     "FONINDUSO",        "FONCODIGO",
                             "FONGRUPO",      "FONCODIGODESC", "FONGRUPODESC", "CODIGO_APLICACAO", "VINCODIGONOME",
                             "TIPO_ZELT",     "DOTAC",        "CODLO"};
    const QStringList titulos{"CAMPO SIOPE [F2]", "FICHA",        "FUNCIONAL",   "ENTIDADE",
                              "SUBFUNÇÃO",        "CÓDIGO",       "DESCRIÇÃO",   "FONTE STN",
                              "IDUSO",            "FONTE CÓDIGO", "FONTE GRUPO", "FONTE DE RECURSO(CÓD)",
                              "FONTE DE RECURSO(GRUPO)", "CODIGO APLICAÇÂO", "DESCRIÇÃO VINCULO", "TIPO ZELT",
                              "DOTAÇÃO",          "CODLO"};
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_modelo = new ModeloCampos(m_edicao, DBGrid1);
    m_modelo->defineColunas(campos, titulos);
    DBGrid1->setModel(m_modelo);
    auto *pintura = new PinturaEdicao(DBGrid1);
    pintura->laranjaNaEditada = true;
    DBGrid1->setItemDelegate(pintura);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    const int larguras[] = {120, 60, 150, 70, 80, 100, 260, 90, 60, 100, 95, 240, 240, 130, 220, 80, 120, 80};
    for (int c = 0; c < int(std::size(larguras)); ++c) DBGrid1->setColumnWidth(c, larguras[c]);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        protege([&] {
            m_modelo->sort(col);
            vaiParaLinha(0);
        });
    });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    DBGrid1->installEventFilter(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mostraInformacoes(); });
    connect(m_modelo, &QAbstractItemModel::dataChanged, this, [this] { mostraInformacoes(); });
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] { mostraInformacoes(); });

    // The SIOPE field of the current line.
    grpInformacoes = new QGroupBox(QStringLiteral("Informações SIOPE"), this);
    grpInformacoes->setObjectName(QStringLiteral("grpInformacoes"));
    auto *fi = new QFormLayout(grpInformacoes);
    lblNomeGrupo = new QLabel(grpInformacoes);
    lblDescricaoSiope = new QLabel(grpInformacoes);
    lblSubfuncaoSiope = new QLabel(grpInformacoes);
    for (QLabel *l : {lblNomeGrupo, lblDescricaoSiope, lblSubfuncaoSiope}) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    fi->addRow(QStringLiteral("Grupo:"), lblNomeGrupo);
    fi->addRow(QStringLiteral("Campo:"), lblDescricaoSiope);
    fi->addRow(QStringLiteral("Subfunção:"), lblSubfuncaoSiope);

    BntExportar = botao(QStringLiteral("Exportar\nRelacionamento"), this);
    BntImportar = botao(QStringLiteral("Importar\nRelacionamento"), this);
    btnSalvar = botao(QStringLiteral("&Salvar"), this);
    btnFechar = botao(QStringLiteral("&Fechar"), this);
    lblF2 = new QLabel(QStringLiteral("F2 - Parametrizar com o SIOPE"), this);
    QFont fb = lblF2->font();
    fb.setBold(true);
    lblF2->setFont(fb);
    auto *barra = new QHBoxLayout;
    barra->addWidget(lblF2);
    barra->addStretch(1);
    for (QPushButton *b : {BntExportar, BntImportar, btnSalvar, btnFechar}) barra->addWidget(b);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    lblStatus = new QLabel(StatusBar1);
    StatusBar1->addWidget(lblStatus, 1);

    auto *l = new QVBoxLayout(this);
    l->addWidget(lblTitulo);
    l->addWidget(DBGrid1, 1);
    l->addWidget(grpInformacoes);
    l->addLayout(barra);
    l->addWidget(StatusBar1);

    connect(BntExportar, &QPushButton::clicked, this, [this] { BntExportarClick(); });
    connect(BntImportar, &QPushButton::clicked, this, [this] { BntImportarClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });

    escolheArquivo = [this](bool exportar) {
        const QString filtro = QStringLiteral("Arquivos de Exportação (*.xml)");
        return exportar ? QFileDialog::getSaveFileName(this, QStringLiteral("Exportar Arquivos de Relacionamento"), {}, filtro)
                        : QFileDialog::getOpenFileName(this, QStringLiteral("Importar Arquivos de Relacionamento"), {}, filtro);
    };
}

TFRelacionaSIOPE::~TFRelacionaSIOPE()
{
    // The grid's model listens to the table: free it while the table lives.
    delete DBGrid1;
}

void TFRelacionaSIOPE::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_mostrada) return;
    m_mostrada = true;
    protege([&] { FormShow(); });
}

void TFRelacionaSIOPE::FormShow()
{
    m_edicao.filtra366(erro_366);
    erro_366 = false;
    {
        shell::ui::AguardeVista espera;
        const pcasp::Tabela cli = m_dm.consulta(QStringLiteral("SELECT MEXER FROM CADCLI"));
        bool ok = false;
        int ano = cli.vazia() ? 0 : cli.valor(0, 0).toString().trimmed().toInt(&ok);
        if (!ok) ano = m_dm.ANO.toInt();
        m_edicao.abre(m_dm.Conexao.abre(), ano);
    }
    lblStatus->setText(QStringLiteral("%1 Registros Encontrados...").arg(m_edicao.tabela().rowCount()));
    vaiParaLinha(0);
    mostraInformacoes();
    DBGrid1->setFocus();
}

int TFRelacionaSIOPE::linhaAtual() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFRelacionaSIOPE::vaiParaLinha(int linha)
{
    if (linha < 0 || linha >= m_modelo->rowCount()) return;
    DBGrid1->selectRow(linha);
    DBGrid1->scrollTo(m_modelo->index(linha, 0));
}

void TFRelacionaSIOPE::mostraInformacoes()
{
    const int l = linhaAtual();
    const bool ha = l >= 0 && l < m_edicao.tabela().rowCount();
    const mem::Table &t = m_edicao.tabela();
    lblNomeGrupo->setText(ha ? t.text(l, QStringLiteral("NOMEGRUPO")).trimmed() : QString());
    lblDescricaoSiope->setText(ha ? t.text(l, QStringLiteral("DESCRICAOSIOPE")).trimmed() : QString());
    lblSubfuncaoSiope->setText(ha ? t.text(l, QStringLiteral("SUBFUNCAOSIOPE")).trimmed() : QString());
}

void TFRelacionaSIOPE::CamposSiope()
{
    protege([&] {
        const int linha = linhaAtual();
        if (linha < 0) return;
        const quint64 registro = m_edicao.tabela().recordId(linha);
        TFCampos campos(m_dm, this);
        campos.subFuncao = m_edicao.tabela().text(linha, QStringLiteral("SUBFUNCAO"));
        campos.TIPO = m_edicao.tabela().text(linha, QStringLiteral("TIPO_ZELT"));
        campos.FONTE_STN = m_edicao.tabela().text(linha, QStringLiteral("FONTE_STN"));
        if (campos.exec() != QDialog::Accepted || m_edicao.tabela().rowCount() == 0) return;
        const int id = campos.siopeId();
        if (id == 0) return;
        CampoSiope campo = leCampoSiope(m_dm.Conexao.abre(), id).value_or(CampoSiope{});
        campo.id = id;
        const int atual = m_edicao.tabela().rowOfRecord(registro);
        m_edicao.atribui(atual, campo);
        vaiParaLinha(m_edicao.tabela().rowOfRecord(registro));
    });
}

void TFRelacionaSIOPE::LimparCampo()
{
    protege([&] {
        const int l = linhaAtual();
        if (l < 0) return;
        const quint64 registro = m_edicao.tabela().recordId(l);
        m_edicao.limpa(l);
        vaiParaLinha(m_edicao.tabela().rowOfRecord(registro));
    });
}

void TFRelacionaSIOPE::LimparTodos()
{
    protege([&] {
        {
            shell::ui::AguardeVista espera;
            m_edicao.limpaTodos();
        }
        vaiParaLinha(0);
    });
}

bool TFRelacionaSIOPE::salva()
{
    ResultadoGravacao r;
    try {
        shell::ui::AguardeVista espera;
        r = m_edicao.grava(m_dm.Conexao.abre());
        vaiParaLinha(0);
    } catch (...) {
        PENDENTES = false;
        shell::ui::trataExcecao(std::current_exception());
        return false;
    }
    // Failed rows: nothing was written and every change is still pending.
    if (!r.gravou) Mensagem(mensagemFalhaGravacao(r), Icone::Erro, Botao::Ok, kTituloAtencao);
    else if (!PENDENTES) Mensagem(kMsgSalvoCampos, Icone::Informacao, Botao::Ok, kTituloAtencao);
    PENDENTES = false;
    return r.gravou;
}

bool TFRelacionaSIOPE::btnSalvarClick()
{
    return salva();
}

bool TFRelacionaSIOPE::podeFechar()
{
    PENDENTES = m_edicao.temPendencias();
    if (PENDENTES
        && shell::ui::Pergunta(kMsgDadosSemGravar, Icone::Confirmacao, Botao::Sim | Botao::Nao, Botao::Sim, {}, kTituloAtencao)
            == Botao::Sim
        && !salva())
        return false;  // not written: stay, so the changes are not lost
    PENDENTES = false;
    return true;
}

void TFRelacionaSIOPE::btnFecharClick()
{
    if (!podeFechar()) return;
    m_fechando = true;
    // As the main window's child it goes as "Sair" closes it; otherwise it ends its modal run.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
    else done(QDialog::Accepted);
}

void TFRelacionaSIOPE::reject()
{
    btnFecharClick();
}

void TFRelacionaSIOPE::closeEvent(QCloseEvent *e)
{
    // Closed from outside (the main window opening another child, its "Sair", the
    // window's own button): the same question as "&Fechar".
    // Accepted, the window hides, which also ends a modal run.
    if (m_fechando || podeFechar()) {
        m_fechando = true;
        e->accept();
        return;
    }
    e->ignore();
}

void TFRelacionaSIOPE::BntExportarClick()
{
    protege([&] {
        const QString nome = escolheArquivo ? escolheArquivo(true) : QString();
        if (nome.isEmpty()) return;
        m_edicao.exporta(nomeArquivoExportacao(nome));
        vaiParaLinha(0);
        Mensagem(kMsgExportado, Icone::Informacao, Botao::Ok);
    });
}

void TFRelacionaSIOPE::BntImportarClick()
{
    protege([&] {
        const QString nome = escolheArquivo ? escolheArquivo(false) : QString();
        if (nome.isEmpty() || !QFile::exists(nome)) return;
        const std::unique_ptr<mem::Table> arquivo = leTroca(nome, formatoCampos());
        if (arquivo->rowCount() == 0) {
            Mensagem(kMsgArquivoVazio, Icone::Informacao, Botao::Ok);
            return;
        }
        {
            shell::ui::AguardeVista espera;
            db::Connection &c = m_dm.Conexao.abre();
            m_edicao.importa(*arquivo, [&c](int id) { return leCampoSiope(c, id); });
            vaiParaLinha(0);
        }
        Mensagem(kMsgImportado, Icone::Informacao, Botao::Ok);
    });
}

bool TFRelacionaSIOPE::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBGrid1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        CamposSiope();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void abreRelacionaSIOPE366(shell::Tdm &dm, QWidget *pai)
{
    TFRelacionaSIOPE janela(dm, pai);
    janela.erro_366 = true;
    janela.exec();
}

}  // namespace siope::ui
