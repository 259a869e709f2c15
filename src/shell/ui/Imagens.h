#pragma once

// The program's pictures, drawn at run time so they stay sharp on any screen
// density and need no image files: the state images of the generation list, the
// three marks of the function 365 grid, the banner and button icons.

#include <QIcon>
#include <QPixmap>

namespace shell::ui::Imagens {

// The state images of the status list: 1 success, 2 being filled, 3 nothing found,
// 4 wrong data.
QIcon estado(int imagem);
// Marks of the function 365 grid.
enum class Marca { Marcado, Desmarcado, NuncaMarcado };
QPixmap marca(Marca m, int lado = 16);
QPixmap ampulheta(int lado);
QIcon sair();
QIcon gerar();
QPixmap logotipo(int altura);

}  // namespace shell::ui::Imagens
