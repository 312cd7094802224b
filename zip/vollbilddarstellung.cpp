#include "vollbilddarstellung.h"

#include "programmsymbol.h"
#include "symbolleiste.h"

#include <QScreen>

Vollbilddarstellung::Vollbilddarstellung(EintragModell& eintraege) : Hauptfenster(true, eintraege) {
    // No frame: a window manager would otherwise put a title bar with its
    // own caption and buttons on it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setWindowIcon(Programmsymbol());

    Timer1.setInterval(1);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        emit AnordnenFaellig();
    });
    Timer2.setInterval(500);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.stop();
        LeisteSchattieren(*Picture1());
    });

    // Load step.
    LeisteSchattieren(*Picture1());
    Timer2.start();
}

void Vollbilddarstellung::VollbildZeigen() {
    if (const QScreen* schirm = screen())
        setGeometry(schirm->availableGeometry());
    showMaximized();
}
