#pragma once

// Keyboard access shared by the windows: mnemonics for menus and buttons that have
// none, F10 to the menu bar, a default action on Enter.

#include <QString>
#include <QSet>

class QAbstractButton;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace shell::ui {

// `texto` with an "&" before the first letter not in `usadas` (word starts first,
// unaccented letters only), and that letter added to `usadas`. A text that has
// its own "&" keeps it. The visible caption does not change.
QString comAcelerador(const QString &texto, QSet<QChar> &usadas);

// Gives every menu title of the bar, and every item of each menu, a mnemonic of
// its own; items without text are left alone. The titles avoid the letters in
// `reservadas`, taken by the buttons of the child windows (one letter for two
// targets in the same window would reach neither).
void aceleradoresMenus(QMenuBar *barra, const QString &reservadas = QString());
void aceleradoresMenu(QMenu *menu);

// F10 opens the first visible menu of the window's bar, as Windows does.
void f10AbreMenu(QMainWindow *janela);

// Enter or Return anywhere inside `janela` (its fields included) presses `botao`
// when it is visible and enabled; Enter inside an open drop-down list still picks
// the item.
void enterAciona(QWidget *janela, QAbstractButton *botao);

}  // namespace shell::ui
