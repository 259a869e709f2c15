#pragma once

// The three database connections of a session and the probe that tells whether a
// database file can be opened. Each connection prepares itself from ZELT.INI just
// before it connects, so a change of the file takes effect at the next connection.

#include "Configuracao.h"
#include "UserInterface.h"

#include "Database.h"

#include <QString>

#include <functional>
#include <memory>

namespace shell {

enum class TipoConexao {
    Atual,     // the current-year database, "ZELT" + Ano + ".FDB" in kind "B"
    Seguinte,  // the next-year database, "ZELT" + (Ano + 1) + ".FDB" in kind "BS"
    PCASP,     // "TCE_PCASP.FDB" in kind "TB"
};

// What a connection is opened with. The library names are those of the "DLL" key
// and its defaults; on Linux they are kept for the record only (docs/connections.md).
struct PerfilConexao {
    QString bibliotecaCliente;
    QString bibliotecaDriver;
    db::ConnectParams params;
};

// User, password, dialect and character set shared by every connection.
db::ConnectParams parametrosComuns(const Configuracao &cfg);

// The client library named by the "DLL" key, or each user's own default.
QString bibliotecaClienteConexao(const Configuracao &cfg, TipoConexao tipo);
QString bibliotecaClienteSonda(const Configuracao &cfg);

// Whether `arquivo` in the folder of `tipo` opens. The kind is the workstation-side
// one; its first "D" becomes "B" ("D" probes "B", "DS" probes "BS", "TD" probes "TB").
// Never throws for a failed open; a bad "Ano" still raises ErroConversao. `motivo`
// gets the reason of a failed open in the user's words.
bool ExisteBanco(const Configuracao &cfg, const QString &arquivo, const QString &tipo, QString *motivo = nullptr);

// Why a database did not open, in the user's words, with the server's own message.
QString motivoFalhaConexao(const db::Error &e);

// The before-connect step. A missing current-year or PCASP database, or a missing
// driver, shows its message, ends the program through `ui` and throws
// ProgramaFinalizado; a missing next-year database shows its warning and throws
// OperacaoCancelada. With `conecta`, the database's probe is that connection's
// attach, left open on success.
PerfilConexao preparaConexao(TipoConexao tipo, const Configuracao &cfg, IUserInterface &ui,
                             db::Connection *conecta = nullptr);

inline const QString kMsgBaseNaoEncontrada =
    QStringLiteral("Base de Dados do Sistema não encontrada !!! O Sistema será finalizado.");
inline const QString kTituloErroBase = QStringLiteral("Erro na Base de Dados");
QString mensagemSeguinteNaoEncontrada(const QString &anoSeguinte);
QString mensagemPcaspNaoEncontrada();
// A database that opens for one process only, held by another program.
QString mensagemBaseEmUso(const QString &arquivo);
QString mensagemDriverNaoEncontrado();

// A connection that prepares itself when first used. Not thread-safe; a worker
// thread uses a session (and so connections) of its own.
class ConexaoBanco {
public:
    // `aposConectar` runs after every connection opens: the database engine may
    // install its own signal handlers as it attaches, and the programs put theirs
    // back there. Empty: nothing runs.
    ConexaoBanco(TipoConexao tipo, const Configuracao &cfg, IUserInterface &ui,
                 std::function<void()> aposConectar = {});
    ConexaoBanco(const ConexaoBanco &) = delete;
    ConexaoBanco &operator=(const ConexaoBanco &) = delete;

    // Connects when not connected (running the before-connect step) and returns the
    // open connection.
    db::Connection &abre();
    void fecha() noexcept;
    // Closes and opens again, as after a lost connection.
    db::Connection &reabre();
    // A second attachment to the same database with this one's parameters (this one
    // is opened first when it is not), for reading in another thread; the
    // after-connect step runs as for the first.
    std::unique_ptr<db::Connection> abreOutra();
    bool conectada() const { return m_con.isOpen(); }
    // Stops the statement running on this connection; callable from another thread
    // (a signal's watcher). Nothing happens when none runs or it is not connected.
    void cancela() noexcept;
    TipoConexao tipo() const { return m_tipo; }
    const PerfilConexao &perfil() const { return m_perfil; }

private:
    TipoConexao m_tipo;
    const Configuracao &m_cfg;
    IUserInterface &m_ui;
    PerfilConexao m_perfil;
    db::Connection m_con;
    std::function<void()> m_aposConectar;
};

}  // namespace shell
