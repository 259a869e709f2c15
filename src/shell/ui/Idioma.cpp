#include "Idioma.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace shell::ui {

QLocale localeBr() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

bool carregaTraducoesQt(QCoreApplication &app)
{
    const QStringList pastas{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // qtbase holds the file, print and message dialogs and the standard buttons.
    for (const QString &pasta : pastas) {
        auto *t = new QTranslator(&app);
        if (t->load(localeBr(), QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
            app.installTranslator(t);
            return true;
        }
        delete t;
    }
    return false;
}

QString inteiroBr(qint64 n) { return localeBr().toString(n); }

QString valorBr(double v, int casas) { return localeBr().toString(v, 'f', casas); }

QString dataBr(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString tamanhoBr(qint64 bytes)
{
    if (bytes < 1024) return inteiroBr(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    if (bytes < 1024 * 1024) return valorBr(bytes / 1024.0, 1) + QStringLiteral(" KB");
    return valorBr(bytes / (1024.0 * 1024.0), 1) + QStringLiteral(" MB");
}

}  // namespace shell::ui
