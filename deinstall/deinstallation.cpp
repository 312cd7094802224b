#include "deinstallation.h"

#include "common/prozesse.h"
#include "common/verzeichnis.h"

Deinstallationsaufruf DeinstallationsaufrufBilden(const QString& Programmverzeichnis,
                                                  const QString& Windowsverzeichnis) {
    // An argument list, not a command line: a blank in either folder reaches
    // the uninstaller whole, and neither path can add arguments of its own.
    return {Windowsverzeichnis + QStringLiteral("ST5UNST.EXE"),
            {QStringLiteral("-n"), Programmverzeichnis + QStringLiteral("ST5UNST.LOG")}};
}

bool DeinstallationStarten() {
    const QString Programmverzeichnis = OrdnerAusEinstellung(QStringLiteral("dir"));
    const QString Windowsverzeichnis = OrdnerAusEinstellung(QStringLiteral("windir"));
    const Deinstallationsaufruf aufruf =
        DeinstallationsaufrufBilden(Programmverzeichnis, Windowsverzeichnis);
    return Prozesse::Aktuell().Starten(aufruf.programm, aufruf.argumente);
}
