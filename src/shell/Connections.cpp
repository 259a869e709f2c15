#include "Connections.h"

#include "Errors.h"

namespace shell {

void falhaFatal(IUserInterface &ui, const QString &texto, const QString &titulo)
{
    ui.mensagem(texto, titulo, Icone::Erro, Botao::Ok, Botao::Ok);
    ui.finalizaPrograma();
    throw ProgramaFinalizado();
}

db::ConnectParams parametrosComuns(const Configuracao &cfg)
{
    db::ConnectParams p;
    p.user = cfg.usuarioBanco();
    p.password = cfg.senhaBanco();
    p.dialect = 3;
    // The role the product grants its user; the name is case-insensitive (ROLENAME).
    p.role = QStringLiteral("RoleName");
    // The databases are WIN1252; reading them in that character set gives the
    // program the same characters that the other modules see.
    p.charset = QStringLiteral("WIN1252");
    return p;
}

QString bibliotecaClienteConexao(const Configuracao &cfg, TipoConexao tipo)
{
    const QString dll = cfg.zelt(QStringLiteral("DLL"));
    if (!dll.isEmpty()) return dll;
    return tipo == TipoConexao::PCASP ? QStringLiteral("FBCLIENT.DLL") : QStringLiteral("gds32.DLL");
}

QString bibliotecaClienteSonda(const Configuracao &cfg)
{
    const QString dll = cfg.zelt(QStringLiteral("DLL"));
    return dll.isEmpty() ? QStringLiteral("fbclient.dll") : dll;
}

bool ExisteBanco(const Configuracao &cfg, const QString &arquivo, const QString &tipo)
{
    QString tipoServidor = tipo;
    const qsizetype d = tipoServidor.indexOf(u'D');
    if (d >= 0) tipoServidor[d] = u'B';
    db::ConnectParams p = parametrosComuns(cfg);
    p.database = cfg.RetornaCaminho(tipoServidor) + arquivo;
    try {
        db::Connection c;
        c.open(p);
        c.close();
        return true;
    } catch (...) {
        return false;
    }
}

QString mensagemSeguinteNaoEncontrada(const QString &anoSeguinte)
{
    return QStringLiteral("Não foi encontrado a Base de dados do Exercicio Seguinte (") + anoSeguinte + QStringLiteral(")")
         + QStringLiteral("\r\n\r\n")
         + QStringLiteral("Para gerar os Arquivos do SIOPE Anual será necessário o acesso ao Exercicio Seguinte ")
         + QStringLiteral("\r\n") + QStringLiteral("Afim de encontrar os valores do Orçamento!") + QStringLiteral("\r\n\r\n")
         + QStringLiteral("Operação Cancelada!");
}

QString mensagemPcaspNaoEncontrada()
{
    return QStringLiteral("Base de Dados do PCASP (") + QStringLiteral("TCE_PCASP.FDB")
         + QStringLiteral(") não encontrada na pasta TABDEF!!! O Sistema será finalizado.");
}

QString mensagemDriverNaoEncontrado()
{
    return QStringLiteral(
        "Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (dbxfb.dlll) !!! "
        "\r\rSOLUÇÃO:\rFaça atualização do sistema utilizando o atualizador automático e marque a opção "
        "\"Biblioteca para Conexão Nova\" .\r\rO Sistema será finalizado.");
}

PerfilConexao preparaConexao(TipoConexao tipo, const Configuracao &cfg, IUserInterface &ui)
{
    PerfilConexao perfil;
    perfil.params = parametrosComuns(cfg);
    switch (tipo) {
    case TipoConexao::Atual: {
        const QString arquivo = QStringLiteral("ZELT") + cfg.zelt(QStringLiteral("Ano")) + QStringLiteral(".FDB");
        if (!ExisteBanco(cfg, arquivo, QStringLiteral("D"))) falhaFatal(ui, kMsgBaseNaoEncontrada, kTituloErroBase);
        perfil.bibliotecaCliente = bibliotecaClienteConexao(cfg, tipo);
        perfil.bibliotecaDriver = QStringLiteral("dbexpida.dll");
        perfil.params.database = cfg.RetornaCaminho(QStringLiteral("B")) + arquivo;
        break;
    }
    case TipoConexao::Seguinte: {
        const QString seguinte = QString::number(paraInteiro(cfg.zelt(QStringLiteral("Ano"))) + 1);
        const QString arquivo = QStringLiteral("ZELT") + seguinte + QStringLiteral(".FDB");
        if (!ExisteBanco(cfg, arquivo, QStringLiteral("DS"))) {
            ui.mensagem(mensagemSeguinteNaoEncontrada(seguinte), QString(), Icone::Aviso, Botao::Ok, Botao::Ok);
            throw OperacaoCancelada();
        }
        perfil.bibliotecaCliente = bibliotecaClienteConexao(cfg, tipo);
        perfil.bibliotecaDriver = QStringLiteral("dbexpida.dll");
        perfil.params.database = cfg.RetornaCaminho(QStringLiteral("BS")) + arquivo;
        break;
    }
    case TipoConexao::PCASP: {
        if (!cfg.ambiente().driverPresente()) falhaFatal(ui, mensagemDriverNaoEncontrado(), kTituloErroBase);
        const QString arquivo = QStringLiteral("TCE_PCASP.FDB");
        if (!ExisteBanco(cfg, arquivo, QStringLiteral("TD"))) falhaFatal(ui, mensagemPcaspNaoEncontrada(), kTituloErroBase);
        perfil.bibliotecaCliente = bibliotecaClienteConexao(cfg, tipo);
        perfil.bibliotecaDriver = QStringLiteral("dbxfb.dll");
        perfil.params.database = cfg.RetornaCaminho(QStringLiteral("TB")) + arquivo;
        break;
    }
    }
    return perfil;
}

ConexaoBanco::ConexaoBanco(TipoConexao tipo, const Configuracao &cfg, IUserInterface &ui)
    : m_tipo(tipo), m_cfg(cfg), m_ui(ui)
{
}

db::Connection &ConexaoBanco::abre()
{
    if (m_con.isOpen()) return m_con;
    m_perfil = preparaConexao(m_tipo, m_cfg, m_ui);
    m_con.open(m_perfil.params);
    return m_con;
}

void ConexaoBanco::fecha() noexcept { m_con.close(); }

db::Connection &ConexaoBanco::reabre()
{
    fecha();
    return abre();
}

}  // namespace shell
