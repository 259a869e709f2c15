#pragma once

// What the window tests share: pictures of the windows and the modal window that
// opens next. GUI-only: window-free tests do not include it, so they keep not
// linking Qt Widgets.

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Where the pictures of the windows go.
inline QString pastaCapturas()
{
    const QString d = testsupport::dataDir() + QStringLiteral("/../capturas");
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

// Writes the window to `nome`.png among the pictures.
inline void captura(QWidget *w, const QString &nome)
{
    QApplication::processEvents();
    const QString arquivo = pastaCapturas() + u'/' + nome + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(arquivo)) << arquivo.toStdString();
}

// Runs `f` on the modal window that opens next, once it is shown.
template <class T>
void naProximaModal(std::function<void(T *)> f)
{
    auto *t = new QTimer(qApp);
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, f] {
        if (auto *w = dynamic_cast<T *>(QApplication::activeModalWidget())) {
            t->stop();
            t->deleteLater();
            f(w);
        }
    });
    t->start();
}
