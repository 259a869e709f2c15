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
