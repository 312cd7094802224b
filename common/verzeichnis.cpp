/*
 * Builds folder paths from stored settings: the current folder in native separators serves as
 * default, and the result always ends in one separator, so callers append file names directly.
 */
#include "verzeichnis.h"

#include "einstellungen.h"

#include <QDir>

QChar Trenner() {
    return QDir::separator();
}

QString MitTrenner(const QString& ordner) {
    if (ordner.endsWith(Trenner()))
        return ordner;
    return ordner + Trenner();
}

QString OrdnerAusEinstellung(const QString& schluessel) {
    const QString aktuell = QDir::toNativeSeparators(QDir::currentPath());
    return MitTrenner(EinstellungLesen(schluessel, aktuell));
}

QString ProgrammverzeichnisLesen() {
    return OrdnerAusEinstellung(QStringLiteral("dir"));
}
