#pragma once

// The desktop program's application object: every exception that escapes an event
// handler goes to the application-wide error handler instead of ending the program.

#include <QApplication>

namespace shell::ui {

class AplicacaoSiope : public QApplication {
public:
    AplicacaoSiope(int &argc, char **argv);
    bool notify(QObject *receptor, QEvent *evento) override;
};

}  // namespace shell::ui
