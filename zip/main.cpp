#include "common/fragen_qt.h"
#include "common/uebersetzung.h"
#include "programm.h"
#include "startargument.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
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
    Programmstart(StartargumentLesen(QCoreApplication::arguments().mid(1), QDir::currentPath()));
    return anwendung.exec();
}
