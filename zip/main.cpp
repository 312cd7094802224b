#include "common/fragen_qt.h"
#include "common/uebersetzung.h"
#include "module1.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication anwendung(argc, argv);
    QtUebersetzungLaden(anwendung);
    QtFragen fragen;
    Fragen::Setzen(&fragen);
    // The exit notice ends the process at once: no window event runs after it.
    Module1::ProzessBeenden = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    Programmstart();
    return anwendung.exec();
}
