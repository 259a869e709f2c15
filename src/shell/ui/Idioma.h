#pragma once

// The program speaks Brazilian Portuguese whatever the workstation's locale: Qt's
// own dialogs (file, print, message-box buttons) load Qt's pt_BR translations, and
// the windows format dates, counts and amounts with the Brazilian conventions.

#include <QDate>
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace shell::ui {

// The Brazilian locale of the windows (the CSV writer keeps the user's own
// decimal separator, as the SIOPE import expects).
QLocale localeBr();

// Installs Qt's pt_BR translations on the application: first the folder
// "translations" beside the executable (a shipped copy), then Qt's own folder.
// Returns whether the base translations were found.
bool carregaTraducoesQt(QCoreApplication &app);

// 1.234.567 / 1.234,50 / 14/12/2026 in the Brazilian form.
QString inteiroBr(qint64 n);
QString valorBr(double v, int casas = 2);
QString dataBr(const QDate &d);
// "1,5 MB", "820 bytes".
QString tamanhoBr(qint64 bytes);

}  // namespace shell::ui
