// Widget tests need an application object; the program's own, so exceptions that
// escape a handler reach the error handler as they do in the program.

#include "Aplicacao.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    shell::ui::AplicacaoSiope app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
