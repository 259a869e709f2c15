#pragma once

// The buttons of the two pickers (SIOPE accounts, SIOPE fields): "?" on the left,
// "&OK" (accepts) and "&Voltar" (goes back) on the right; Enter on a button does
// not accept the dialog.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace siope::ui {

inline QHBoxLayout *botoesEscolha(QDialog *janela, QPushButton *ajuda, QPushButton *ok, QPushButton *voltar)
{
    for (QPushButton *b : {ok, voltar, ajuda}) b->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, janela, &QDialog::accept);
    QObject::connect(voltar, &QPushButton::clicked, janela, &QDialog::reject);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(ajuda);
    botoes->addStretch(1);
    botoes->addWidget(ok);
    botoes->addWidget(voltar);
    return botoes;
}

}  // namespace siope::ui
