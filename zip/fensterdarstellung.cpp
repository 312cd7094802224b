#include "fensterdarstellung.h"

#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/twips.h"
#include "common/verzeichnis.h"
#include "module1.h"
#include "programmsymbol.h"
#include "symbolleiste.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

Fensterdarstellung::Fensterdarstellung() : Hauptfenster(false) {
    setWindowTitle(Programmtitel);
    setWindowIcon(Programmsymbol());
    resize(PxSize(8805, 5370));
    if (const QScreen* schirm = QGuiApplication::primaryScreen())
        move(schirm->availableGeometry().center() - rect().center());

    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        const QString zeigen = EinstellungLesen(QStringLiteral("showopen"), QStringLiteral("1"));
        if (ZahlGleich(zeigen, 1, 1))
            BefehlAusfuehren(*this, QStringLiteral("archiv_öffnen"));
    });

    // Load step.
    Programmverzeichnis = ProgrammverzeichnisLesen();
    LeisteSchattieren(*this);
}

void Fensterdarstellung::closeEvent(QCloseEvent* ereignis) {
    // Closing the frame ends the program the same way as "Beenden".
    ereignis->ignore();
    Beenden();
}
