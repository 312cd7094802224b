// hilfeschreiber QUELLORDNER AUSGABE
//
// Writes the help data file AUSGABE ("quarnel.hlp") from the topic sources in
// QUELLORDNER. Refuses, with a message and exit code 1, sources that would
// break the file's rules; no file is written then.

#include "hilfequelle.h"
#include "hilfeschreiben.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList argumente = app.arguments();
    if (argumente.size() != 3) {
        std::fprintf(stderr, "Aufruf: hilfeschreiber QUELLORDNER AUSGABE\n");
        return 2;
    }
    const QString ausgabe = argumente[2];
    auto abbrechen = [&ausgabe](const QString& grund) {
        QFile::remove(ausgabe); // no stale file may pass for a good one
        std::fprintf(stderr, "hilfeschreiber: %s\n", qPrintable(grund));
        return 1;
    };

    const Quellergebnis quellen = QuellenLesen(argumente[1]);
    if (!quellen.fehler.isEmpty())
        return abbrechen(quellen.fehler);
    const Schreibergebnis datei = HilfedateiErstellen(quellen.inhalt);
    if (!datei.ok())
        return abbrechen(datei.fehler);

    QSaveFile ziel(ausgabe);
    if (!ziel.open(QIODevice::WriteOnly) || ziel.write(datei.datei) != datei.datei.size() ||
        !ziel.commit())
        return abbrechen(QStringLiteral("%1 kann nicht geschrieben werden").arg(ausgabe));
    return 0;
}
