#include "common/fragen_qt.h"
#include "module1.h"
#include "startargument.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication anwendung(argc, argv);
    // The launcher quarnel.desktop: its icon and name for the windows, also
    // where the compositor goes by the application id (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("quarnel"));
    QtFragen fragen;
    Fragen::Setzen(&fragen);
    // The exit notice ends the process at once: no window event runs after it.
    Module1::ProzessBeenden = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    Programmstart(StartargumentLesen(QCoreApplication::arguments().mid(1), QDir::currentPath()));
    return anwendung.exec();
}
