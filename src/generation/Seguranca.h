#pragma once

// What keeps a generation from harming the installation or the file SIOPE reads:
// the run lock of an installation, the checks of the output target, the clean-up
// of values written into the CSV, the texts of system errors, and the interruption
// of a run by a signal.

#include <QList>
#include <QString>
#include <QStringList>

#include "Saida.h"

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace generation {

// One generation at a time per installation. The lock is an fcntl record lock on a
// file of the year's data folder, so it ends with the process that holds it (a
// crashed run leaves no stale lock) and it holds across machines that share the
// folder as far as the file system carries the locks (local disks, NFS with its
// lock service, SMB mounts that pass byte-range locks on).
class TravaGeracao {
public:
    ~TravaGeracao();
    TravaGeracao(const TravaGeracao &) = delete;
    TravaGeracao &operator=(const TravaGeracao &) = delete;

    static inline const QString kArquivo = QStringLiteral("SIOPE_GERACAO.LCK");

    // Takes the lock of `pasta` and records who holds it. Returns null, with the
    // user's message in `motivo`, when another run holds it or the file cannot be
    // opened.
    static std::unique_ptr<TravaGeracao> adquire(const QString &pasta, const QString &usuario, QString *motivo);

private:
    explicit TravaGeracao(int fd) : m_fd(fd) {}
    int m_fd;
};

// A value as one field of a CSV line: control characters (a CR or LF would start a
// forged record) become a blank and the field separator ";" becomes ",".
QString limpaCampoCsv(const QString &valor);

// The decimal separators SIOPE reads.
bool separadorDecimalValido(const QString &s);
QString mensagemSeparadorInvalido(const QString &s);

// The output checks and the texts of system errors live with the routine that
// writes every file.
using output::motivoArquivo;
using output::textoErroSistema;
using output::verificaPastaGravavel;

// A run stopped by SIGINT or SIGTERM; the previous files are left as they were.
class GeracaoInterrompida : public std::runtime_error {
public:
    explicit GeracaoInterrompida(int sinal) : std::runtime_error("generation interrupted"), m_sinal(sinal) {}
    int sinal() const { return m_sinal; }

private:
    int m_sinal;
};

// The desktop program's SIGINT/SIGTERM handling, installed after the database
// engine has installed its own: the handler records the signal and wakes
// `descritor()`, which the program's event loop watches. (siope-cli blocks the two
// signals in every thread instead and takes them from a watcher of its own.)
namespace sinais {
void instala();
int recebido();  // 0 until a signal arrived, then its number
const std::atomic<int> &marca();
int descritor();  // readable once a signal arrived
}  // namespace sinais

}  // namespace generation
