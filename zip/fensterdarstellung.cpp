/*
 * Builds the windowed main window: titled, sized and centred on the primary screen's free area,
 * with the start timer prepared, the program folder read and the strip shaded.
 */
#include "fensterdarstellung.h"

#include "archivzustand.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/twips.h"
#include "common/verzeichnis.h"
#include "programmsymbol.h"
#include "symbolleiste.h"

#include <QGuiApplication>
#include <QScreen>

Fensterdarstellung::Fensterdarstellung(EintragModell& eintraege) : Hauptfenster(false, eintraege) {
    setWindowTitle(Programmtitel);
    setWindowIcon(Programmsymbol());
    resize(PxSize(8805, 5370));
    if (const QScreen* schirm = QGuiApplication::primaryScreen())
        move(schirm->availableGeometry().center() - rect().center());

    // The timer is only configured here, not started. When it fires, it asks for the open command
    // once, and only if the showopen setting (default 1) passes ZahlGleich.
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        const QString zeigen = EinstellungLesen(QStringLiteral("showopen"), QStringLiteral("1"));
        if (ZahlGleich(zeigen, 1, 1))
            emit BefehlVerlangt(QStringLiteral("archiv_öffnen"));
    });

    // Load step.
    Programmverzeichnis = ProgrammverzeichnisLesen();
    LeisteSchattieren(*Picture1());
}
