#include "befehlszeile.h"
#include "common/fragen_qt.h"
#include "common/uebersetzung.h"
#include "programm.h"
#include "startargument.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    // The usage is printed without a display.
    if (argc == 2 &&
        (std::strcmp(argv[1], "--hilfe") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(Gebrauch().toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication anwendung(argc, argv);
    QtUebersetzungLaden(anwendung);
    // The launcher quarnel.desktop: its icon and name for the windows, also
    // where the compositor goes by the application id (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("quarnel"));
    QtFragen fragen;
    Fragen::Setzen(&fragen);
    // The exit notice ends the process at once: no window event runs after it.
    ProzessBeenden = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    const QStringList argumente = QCoreApplication::arguments().mid(1);
    const Befehlszeile aufruf = BefehlszeileLesen(argumente, QDir::currentPath());
    switch (aufruf.modus) {
    case Befehlszeile::Modus::Oeffnen:
        break;
    case Befehlszeile::Modus::Hilfe:
        std::fputs(Gebrauch().toLocal8Bit().constData(), stdout);
        return 0;
    default:
        if (aufruf.modus == Befehlszeile::Modus::Fehler)
            std::fprintf(stderr, "%s\n", aufruf.meldung.toLocal8Bit().constData());
        return BefehlszeileAusfuehren(aufruf);
    }
    Programmstart(StartargumentLesen(argumente, QDir::currentPath()));
    return anwendung.exec();
}
