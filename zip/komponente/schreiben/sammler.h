#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <vector>

// One thing to add: a file, a folder or a link, as the walk saw it.
struct Quelle {
    QString pfad;    // on disk
    QString eintrag; // name in the archive, "/" between folder parts; a folder's ends in "/"
    struct stat st {};
};

// Why an entry name must not be written, or empty: a "\" (in stored names
// a folder separator, so a file "a\b" found on disk cannot keep its name),
// a control character such as a newline, a name that would climb out of
// the target folder when extracted (".." under "/" or "\" as the
// separator), an absolute name or a drive letter.
QString NameUnzulaessig(const QString& eintrag);

// Why a name the user gives an entry must not be written, or empty: the
// rules above, and besides an empty name, a "\\" (read as a separator by
// some readers, as a character by others), control characters and more
// than the 65,535 bytes a record can hold.
QString NameFehler(const QString& eintrag);

// The file name or mask asked for, as a path below the source folder, "/"
// between parts and "." parts dropped; empty with `grund` set when it would
// leave the folder: ".." (also when "\" is read as a separator), an absolute
// name or a drive letter. A part on the way that is a link is refused when
// the path is looked at (Sammler::Nachsehen never follows one).
QString InnerhalbDerQuelle(const QString& angabe, QString* grund);

// Gathers what is to be added. Links are taken as links (like `zip -y`) and
// never followed, so a link cycle cannot make the walk loop and the walk
// never leaves the source folder: each folder is opened level by level from
// the source folder, never through a link, and what is in it is looked at
// through that handle (a folder exchanged for a link meanwhile ends the walk
// there). Hidden files are taken like all others: a user adding a folder
// expects all of it. What cannot be taken is named in `probleme`.
class Sammler {
public:
    // `archiv`: the archive added to, when `archivDa`; it never adds itself.
    Sammler(const QString& basis, const struct stat& archiv, bool archivDa, Probleme& probleme)
        : basis_(basis), archiv_(archiv), archivDa_(archivDa), probleme_(probleme) {}

    std::vector<Quelle> quellen;

    // What the file argument names below the source folder: a file, a
    // folder with everything in it, or a mask ("*.*" and "*" take every
    // name and then store folders even when empty); `rekursiv` walks the
    // folders below. False when the argument leaves the source folder:
    // nothing is gathered then.
    bool Angabe(const QString& angabe, bool rekursiv);

    // `name` in the folder `basis`, stored under its own name: a folder as
    // "name/" with everything below it, anything else as "name".
    void Benannt(const QString& basis, const QString& name);

private:
    int OrdnerOeffnen(const QStringList& teile) const;
    bool Nachsehen(const QString& relativ, struct stat& st) const;
    void Ordner(const QString& relativ, const QString* maske, bool rekursiv);
    void Datei(const QString& pfad, const QString& eintrag, const struct stat& st);

    QString basis_;
    struct stat archiv_;
    bool archivDa_;
    Probleme& probleme_;
};
