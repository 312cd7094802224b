#include "vollbilddarstellung.h"

#include "eintragliste.h"
#include "module1.h"
#include "programmsymbol.h"
#include "symbolleiste.h"

#include <QCloseEvent>
#include <QScreen>

Vollbilddarstellung::Vollbilddarstellung() : Hauptfenster(true) {
    // No frame: a window manager would otherwise put a title bar with its
    // own caption and buttons on it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    setWindowIcon(Programmsymbol());

    Timer1.setInterval(1);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        Anordnen();
    });
    Timer2.setInterval(500);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.stop();
        LeisteSchattieren(*this);
    });

    // Load step.
    LeisteSchattieren(*this);
    Timer2.start();
}

void Vollbilddarstellung::VollbildZeigen() {
    if (const QScreen* schirm = screen())
        setGeometry(schirm->availableGeometry());
    showMaximized();
}

void Vollbilddarstellung::closeEvent(QCloseEvent* ereignis) {
    // A window manager may still offer to close the frameless window: that
    // ends the program like the menu item, never leaves it running unseen.
    ereignis->ignore();
    Beenden();
}
