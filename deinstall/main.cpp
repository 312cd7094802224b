#include "deinstallation.h"

#include "common/uebersetzung.h"

#include <QCoreApplication>

// `uninstall`: no window; starts the uninstaller and ends at once, whether the
// start worked or not.
int main(int argc, char* argv[]) {
    QCoreApplication anwendung(argc, argv);
    QtUebersetzungLaden(anwendung);
    DeinstallationStarten();
    return 0;
}
