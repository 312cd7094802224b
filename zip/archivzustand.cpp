#include "archivzustand.h"

#include <QFileInfo>

QString ArchivPfad() {
    return ArchivVerzeichnis + ArchivDatei;
}

QString TemporaerVerzeichnis() {
    return Programmverzeichnis + QStringLiteral("temp");
}

Namensteile NamensteileVon(const QString& pfad) {
    // A leading dot is only a naming habit here, not an attribute that keeps
    // the file from being found.
    const QFileInfo datei(pfad);
    Namensteile teile;
    teile.datei = datei.isFile() ? datei.fileName() : QString();
    teile.verzeichnis = pfad.left(pfad.size() - teile.datei.size());
    return teile;
}

void NamensteileUebernehmen(const QString& pfad) {
    const Namensteile teile = NamensteileVon(pfad);
    ArchivVerzeichnis = teile.verzeichnis;
    ArchivDatei = teile.datei;
}
