#pragma once

// The wait window of long operations: one at a time, shown over the screen's
// centre while the work runs, freed also when the work fails (AguardeVista below).

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace shell::ui {

class TfrmAguardeVista : public QWidget {
public:
    explicit TfrmAguardeVista(QWidget *parent = nullptr);
    ~TfrmAguardeVista() override;

    // The one instance alive, or null.
    static TfrmAguardeVista *instancia();

    QLabel *lblCaption;
    QLabel *Lmens1;
    QProgressBar *Progress;
    // 99: the progress bar shows only for a maximum above 1.
    int tag = 0;

    void mensagem(const QString &texto);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_cursor = false;
};

// Creates, shows and paints the wait window; frees it when the scope ends, also
// through an exception.
class AguardeVista {
public:
    explicit AguardeVista(const QString &mensagem = QStringLiteral("..."), int maximo = 0);
    ~AguardeVista();
    AguardeVista(const AguardeVista &) = delete;
    AguardeVista &operator=(const AguardeVista &) = delete;
    TfrmAguardeVista *janela() const { return m_janela; }

private:
    QPointer<TfrmAguardeVista> m_janela;
    bool m_propria = false;
};

}  // namespace shell::ui
