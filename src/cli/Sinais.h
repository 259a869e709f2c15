#pragma once

// SIGINT and SIGTERM in siope-cli, from its first instruction to its last.
//
// The two signals are blocked before main, in the thread every later thread comes
// from, so no thread of the database engine ever runs a handler for them (the
// engine's own handlers shut it down and cut every connection, which the program
// then reported as a missing database, and its shutdown thread raced exit()). A
// watcher thread takes them from a signalfd: it records the first one and cancels
// the statements running. The program checks the record between its steps and at
// the end, where encerra() turns it into 130/143 and the command's message.

#include <QString>

#include <atomic>
#include <stdexcept>

namespace cli::sinais {

// The run stopped at a check because a signal came.
class Interrompido : public std::runtime_error {
public:
    Interrompido() : std::runtime_error("interrupted by a signal") {}
};

// Starts the watcher; main calls it first. A signal that came before is taken then.
void inicia();

// 0 until a signal came, then its number.
int recebido();
const std::atomic<int> &marca();

// Throws Interrompido once a signal came.
void verifica();

// What the end says after a signal: `antes` while the earlier files still stand,
// `depois` once the command has put its new files in their place.
void defineMensagens(const QString &antes, const QString &depois);

// From now on a signal ends the process at once, with its message: for the
// commands that write no file and use no database.
void saiAoSinal();

// The command has put its new files in their place: a signal from now on is
// reported with the `depois` message. Before it, the command calls verifica() as
// its last step that may still leave the earlier files.
void gravou();

// The end of the process, whatever the command did: the database engine is shut
// down, the last signal is taken, its message written, the outputs flushed and
// closed, and the process leaves with _exit (128 + the signal, or `codigo`).
[[noreturn]] void encerra(int codigo);

}  // namespace cli::sinais
