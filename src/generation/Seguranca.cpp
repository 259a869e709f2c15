#include "Seguranca.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generation {

namespace {

QByteArray nativo(const QString &caminho) { return QFile::encodeName(caminho); }

// Text recorded in the lock file: shown to the run that is refused, so it is kept
// short and on one line.
QString umaLinha(QString s)
{
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control) c = u' ';
    return s.simplified().left(300);
}

}  // namespace

// ---- run lock ---------------------------------------------------------------------

TravaGeracao::~TravaGeracao()
{
    // Closing the descriptor releases the lock; the file stays, so that no other
    // run can race on creating it.
    if (m_fd >= 0) ::close(m_fd);
}

std::unique_ptr<TravaGeracao> TravaGeracao::adquire(const QString &pasta, const QString &usuario, QString *motivo)
{
    const QString caminho = QDir(pasta).filePath(kArquivo);
    const int fd = ::open(nativo(caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        *motivo = QStringLiteral("Não foi possível abrir o controle de geração da instalação.\r\n") + motivoArquivo(caminho, e);
        return {};
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Open-file-description locks conflict also between two runs of one process
    // (two windows, two threads); plain record locks where the system lacks them.
    int r = ::fcntl(fd, F_OFD_SETLK, &fl);
    if (r < 0 && errno == EINVAL) {
        fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        r = ::fcntl(fd, F_SETLK, &fl);
    }
    if (r < 0) {
        const int e = errno;
        if (e == EAGAIN || e == EACCES) {
            char buf[512];
            const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
            const QString quem = n > 0 ? umaLinha(QString::fromUtf8(buf, int(n))) : QString();
            *motivo = QStringLiteral("Outra geração do SIOPE está em andamento nesta instalação")
                    + (quem.isEmpty() ? QString() : QStringLiteral(" ") + quem)
                    + QStringLiteral(".\r\nAguarde o término dela e tente novamente.");
        } else {
            *motivo = QStringLiteral("Não foi possível reservar a instalação para a geração.\r\n") + motivoArquivo(caminho, e);
        }
        ::close(fd);
        return {};
    }
    const QString quem = QStringLiteral("desde %1, por %2 (máquina %3, processo %4)")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                  umaLinha(usuario).left(40), umaLinha(QSysInfo::machineHostName()).left(60))
                             .arg(qint64(::getpid()));
    const QByteArray texto = quem.toUtf8() + '\n';
    // Who holds the lock is a courtesy to the refused run; failing to record it
    // does not stop this one.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, texto.constData(), size_t(texto.size()), 0);
    return std::unique_ptr<TravaGeracao>(new TravaGeracao(fd));
}

// ---- output target ----------------------------------------------------------------

std::optional<QString> verificaDestino(const QString &caminho, const QStringList &protegidos)
{
    for (const QChar c : caminho)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("O caminho do arquivo contém caracteres de controle: escolha outro nome.");
    const QString absoluto = QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
    struct stat st {};
    if (::stat(nativo(absoluto).constData(), &st) != 0) {
        const int e = errno;
        if (e != ENOENT)
            return QStringLiteral("Não é possível gravar o arquivo.\r\n") + motivoArquivo(absoluto, e);
    } else {
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("O destino \"") + absoluto
                 + QStringLiteral("\" não é um arquivo comum (é uma pasta, um dispositivo ou um FIFO) e não será "
                                  "substituído.\r\nEscolha outro arquivo.");
        for (const QString &p : protegidos) {
            struct stat ps {};
            if (::stat(nativo(p).constData(), &ps) == 0 && ps.st_dev == st.st_dev && ps.st_ino == st.st_ino)
                return QStringLiteral("O destino \"") + absoluto + QStringLiteral("\" é um arquivo da própria instalação (")
                     + QFileInfo(p).fileName() + QStringLiteral(") e não será substituído.\r\nEscolha outro arquivo.");
        }
        if (::access(nativo(absoluto).constData(), W_OK) != 0)
            return QStringLiteral("O arquivo \"") + absoluto
                 + QStringLiteral("\" está protegido contra gravação e não será substituído.\r\n")
                 + motivoArquivo(absoluto, errno);
    }
    // A file that does not exist yet may still take the place of one: compare the
    // canonical folders and the names.
    const QFileInfo fi(absoluto);
    const QString pastaCanonica = QFileInfo(fi.absolutePath()).canonicalFilePath();
    for (const QString &p : protegidos) {
        const QFileInfo pi(p);
        const QString pc = QFileInfo(pi.absolutePath()).canonicalFilePath();
        if (!pc.isEmpty() && pc == pastaCanonica && pi.fileName().compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("O destino \"") + absoluto + QStringLiteral("\" é um arquivo da própria instalação (")
                 + pi.fileName() + QStringLiteral(") e não será substituído.\r\nEscolha outro arquivo.");
    }
    return std::nullopt;
}

std::optional<QString> verificaPastaGravavel(const QString &pasta)
{
    struct stat st {};
    const QByteArray n = nativo(pasta);
    if (::stat(n.constData(), &st) != 0) return motivoArquivo(pasta, errno);
    if (!S_ISDIR(st.st_mode)) return motivoArquivo(pasta, ENOTDIR);
    if (::access(n.constData(), W_OK | X_OK) != 0) return motivoArquivo(pasta, errno);
    return std::nullopt;
}

// ---- CSV fields --------------------------------------------------------------------

QString limpaCampoCsv(const QString &valor)
{
    QString s = valor;
    for (QChar &c : s) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) c = u' ';
        else if (c == u';') c = u',';
    }
    return s;
}

bool separadorDecimalValido(const QString &s) { return s == u"," || s == u"."; }

QString mensagemSeparadorInvalido(const QString &s)
{
    return QStringLiteral("Separador decimal inválido: \"") + umaLinha(s).left(20)
         + QStringLiteral("\".\r\nO arquivo do SIOPE aceita somente \",\" (vírgula) ou \".\" (ponto).");
}

// ---- system errors -------------------------------------------------------------------

QString textoErroSistema(int erro)
{
    switch (erro) {
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case ENOENT: return QStringLiteral("arquivo ou pasta inexistente");
    case EISDIR: return QStringLiteral("é uma pasta");
    case ENOTDIR: return QStringLiteral("não é uma pasta");
    case ENOSPC: return QStringLiteral("disco cheio");
    case EDQUOT: return QStringLiteral("cota de disco excedida");
    case EROFS: return QStringLiteral("sistema de arquivos somente para leitura");
    case EIO: return QStringLiteral("erro de entrada/saída do disco");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("arquivo em uso");
    case ENAMETOOLONG: return QStringLiteral("nome de arquivo longo demais");
    case EEXIST: return QStringLiteral("o arquivo já existe");
    case ENOLCK: return QStringLiteral("o sistema de arquivos não oferece bloqueios");
    default: return QString::fromLocal8Bit(std::strerror(erro));
    }
}

QString motivoArquivo(const QString &caminho, int erro)
{
    return QDir::toNativeSeparators(caminho) + QStringLiteral(": ") + textoErroSistema(erro);
}

// ---- files written aside ---------------------------------------------------------------

GravacaoAoLado::~GravacaoAoLado()
{
    for (const Arquivo &a : std::as_const(m_pendentes)) QFile::remove(a.temporario);
}

QString GravacaoAoLado::reserva(const QString &destino)
{
    const QFileInfo alvo(destino);
    QTemporaryFile t(alvo.absolutePath() + QStringLiteral("/.") + alvo.fileName() + QStringLiteral(".XXXXXX"));
    t.setAutoRemove(false);
    errno = 0;
    if (!t.open()) {
        const int e = errno != 0 ? errno : EACCES;
        throw std::runtime_error(motivoArquivo(alvo.absoluteFilePath(), e).toStdString());
    }
    const QString temporario = t.fileName();
    t.close();
    // The permissions the file would have had if written in place: the earlier
    // file's, or a new file's under the umask.
    struct stat st {};
    if (::stat(QFile::encodeName(alvo.absoluteFilePath()).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(QFile::encodeName(temporario).constData(), st.st_mode & 07777);
    } else {
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        ::chmod(QFile::encodeName(temporario).constData(), 0666 & ~mascara);
    }
    for (qsizetype i = 0; i < m_pendentes.size(); ++i) {
        if (m_pendentes[i].destino == alvo.absoluteFilePath()) {
            QFile::remove(m_pendentes[i].temporario);
            m_pendentes.removeAt(i);
            break;
        }
    }
    m_pendentes.append({temporario, alvo.absoluteFilePath()});
    return temporario;
}

std::optional<QString> GravacaoAoLado::publica()
{
    QStringList pastas;
    while (!m_pendentes.isEmpty()) {
        const Arquivo a = m_pendentes.takeFirst();
        if (::rename(QFile::encodeName(a.temporario).constData(), QFile::encodeName(a.destino).constData()) != 0) {
            const int e = errno;
            QFile::remove(a.temporario);
            return motivoArquivo(a.destino, e);
        }
        m_publicados << a.destino;
        const QString pasta = QFileInfo(a.destino).absolutePath();
        if (!pastas.contains(pasta)) pastas << pasta;
    }
    for (const QString &pasta : std::as_const(pastas)) {
        const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return std::nullopt;
}

// ---- signals ---------------------------------------------------------------------------

namespace sinais {

namespace {
std::atomic<int> g_sinal{0};
int g_pipe[2] = {-1, -1};

extern "C" void trata(int s)
{
    int esperado = 0;
    if (!g_sinal.compare_exchange_strong(esperado, s)) {
        // A second signal while the first is being honoured: the user insists.
        ::_exit(128 + esperado);
    }
    const char c = char(s);
    (void)!::write(g_pipe[1], &c, 1);
}
}  // namespace

void instala()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = trata;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

int recebido() { return g_sinal.load(); }
const std::atomic<int> &marca() { return g_sinal; }
int descritor() { return g_pipe[0]; }

}  // namespace sinais

}  // namespace generation
