#pragma once

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>

// Viewed entries edited in another program go back into the archive on
// request: each copy that "Datei betrachten" hands to the desktop is watched
// (the file, and its folder, so that a program that saves by writing a new
// file and renaming it over the old one is noticed as well). When the user
// comes back to a main window, every copy changed since it was viewed or
// last asked about gets its question, one after the other:
//   Die Datei „Kontoauszug.txt“ wurde geändert. Soll sie im Archiv
//   „Post.zip“ aktualisiert werden?
// Ja puts the copy in place of its entry through the archive component
// (name, method and encryption kept) and reads the list again; Nein leaves
// the archive as it is. Either way the same change is not asked about again.
// Only copies of the archive open at that moment are asked about.
class Betrachtungswache : public QObject {
    Q_OBJECT
public:
    static Betrachtungswache& Aktuell();

    // Watches `datei`, the copy of entry `eintrag` of `archiv`, as it is now.
    void Beobachten(const QString& datei, const QString& archiv, const QString& eintrag);
    // Watches nothing any more.
    void Vergessen();
    // The questions for the copies changed since; what the return to a main
    // window runs.
    void Nachfragen();
    // Whether the watcher reported a change of a copy not yet asked about.
    bool Wartet() const;

private:
    // What tells a changed copy from the one last seen: the file's identity,
    // size and time of its last change, to the nanosecond.
    struct Stand {
        qint64 inode = -1;
        qint64 groesse = -1;
        qint64 geaendertNs = -1;
        bool operator==(const Stand&) const = default;
    };
    struct Kopie {
        QString datei;
        QString archiv;
        QString eintrag;
        Stand stand;
        bool gemeldet = false; // the watcher saw something since
    };
    Betrachtungswache();
    static Stand StandVon(const QString& datei);
    void Gemeldet(const QString& pfad);
    bool eventFilter(QObject* ziel, QEvent* ereignis) override;

    QFileSystemWatcher wache_;
    QList<Kopie> kopien_;
    bool fragt_ = false;
};
