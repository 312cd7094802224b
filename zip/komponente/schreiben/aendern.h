#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// Changes of an archive's entries that keep their data as it is: deleting
// and renaming. Both write the archive anew beside the old one through the
// one writer (archivschreiber.h), copying every kept entry raw, and put it
// in place only when complete; a refusal or failure leaves the old archive
// byte for byte as it was.

// Whether an entry's name is taken by the chosen names: the entries of
// exactly those names, and for a folder entry's name ("Bilder/") every
// entry below it as well, a stored "\" counting as the "/" it is when
// extracted ("Bilder\a.jpg").
class Getroffen {
public:
    explicit Getroffen(const QStringList& gewaehlt);
    bool operator()(const QString& name) const;

private:
    QSet<QString> genau_;
    QStringList ordner_;
};

// Which of `namen` (the archive's entry names in directory order) the
// chosen names take, as Getroffen tells.
std::vector<bool> MitInhalt(const QStringList& namen, const QStringList& gewaehlt);

// Leaves out of `archivPfad` the entries that MitInhalt takes for
// `gewaehlt`. Deleting every entry leaves a valid empty archive. False
// after a German message, or when stopped.
bool Loeschen(const QString& archivPfad, const QStringList& gewaehlt, Rahmen& rahmen);

// Gives the entry `alt` the name `neu`; a folder entry's ("Bilder/") takes
// everything below it along. The new name must pass the rules for written
// names and be free in the archive. False after a German message (nothing
// changed), or when stopped.
bool Umbenennen(const QString& archivPfad, const QString& alt, const QString& neu, Rahmen& rahmen);

// Puts the bytes of the file `datei` in place of the entry `eintrag` (of
// equal names the first), keeping its name, its place and its method
// (stored stays stored; every other method becomes deflate, the one the
// writer has) and its encryption: an encrypted entry is written with AES-256
// under rahmen.kennwort, which must then be given. False after a German
// message (nothing changed), or when stopped.
bool Ersetzen(const QString& archivPfad, const QString& eintrag, const QString& datei,
              Rahmen& rahmen);
