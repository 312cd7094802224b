/*
 * Starts the installation's help program with the topic as its one argument, showing an hourglass
 * meanwhile.
 */
#include "hilfeaufruf.h"

#include "archivzustand.h"
#include "common/prozesse.h"
#include "common/sanduhr.h"

void HilfeStarten(const QString& thema) {
    Sanduhr sanduhr;
#ifdef Q_OS_WIN
    const QString programm = Programmverzeichnis + QStringLiteral("quarnelhelp.exe");
#else
    const QString programm = Programmverzeichnis + QStringLiteral("quarnelhelp");
#endif
    Prozesse::Aktuell().Starten(programm, {thema});
}
