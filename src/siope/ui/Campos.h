#pragma once

// TFCampos, the SIOPE field picker: the ten groups on the left; a click on one
// lists its fields for the line being related (siope::Filtra decides which, asking
// where the line does not tell). OK returns the current field.

#include "CamposSiope.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QTableView;

namespace shell {
class Tdm;
}

namespace siope::ui {

class TFCampos : public QDialog {
public:
    explicit TFCampos(shell::Tdm &dm, QWidget *parent = nullptr);
    ~TFCampos() override;

    // The line's values, set before showing.
    QString subFuncao;
    QString TIPO;
    QString FONTE_STN;  // kept; the filters do not use it
    // The filter of the last group clicked.
    QString Filter;

    // A click on the caption of group `grupo` (1 to 10).
    void Filtra(int grupo);
    // The current field; 0 when no group was chosen or the list is empty.
    int siopeId() const;
    mem::Table &tabela() { return m_tabela; }

    // The grid's columns, in order.
    enum Coluna { ColDescricao, ColExcetoFundeb, ColSubfuncao, ColCreche };

    std::array<QPushButton *, kGruposSiope> grupos{};
    QTableView *DBGrid1;
    QLabel *lblTitulo;
    QLabel *lblStatus;
    QPushButton *btnOK, *btnVoltar, *btnAjuda;

private:
    int linhaAtual() const;

    shell::Tdm &m_dm;
    mem::Table m_tabela;
    class Modelo;
    Modelo *m_modelo = nullptr;
};

}  // namespace siope::ui
