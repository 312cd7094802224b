#pragma once

#include "zip/komponente/format/eintragstabelle.h"
#include "zip/komponente/komponentenrahmen.h"

#include <QString>
#include <QStringList>

// What testing an archive found: every entry decoded and checked like an
// extraction checks it (sizes, CRC, the AES authentication code), nothing
// written anywhere.
struct Pruefung {
    bool gelesen = false; // the directory could be read
    QString grund;        // why not, in German
    bool abgebrochen = false;
    qint64 eintraege = 0; // all entries of the archive
    qint64 inOrdnung = 0;
    QStringList schaeden; // "name: reason", in directory order
};

// Tests every entry of `archiv` on the threads `rahmen` allows; the
// password of encrypted entries is asked through the question seam, once
// for the archive and again only for an entry it does not open.
// `gefunden`: the entries the scan of a damaged archive found, tested in
// place of the directory's.
Pruefung ArchivPruefen(const QString& archiv, Rahmen& rahmen,
                       const EintragsTabelle* gefunden = nullptr);
