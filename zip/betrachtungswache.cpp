#include "betrachtungswache.h"

#include "archivzustand.h"
#include "common/fragen.h"
#include "common/sanduhr.h"
#include "einlesen.h"
#include "fenster.h"
#include "hauptfenster.h"
#include "komponentenbindung.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

Betrachtungswache& Betrachtungswache::Aktuell() {
    static Betrachtungswache wache;
    return wache;
}

Betrachtungswache::Betrachtungswache() {
    connect(&wache_, &QFileSystemWatcher::fileChanged, this, &Betrachtungswache::Gemeldet);
    connect(&wache_, &QFileSystemWatcher::directoryChanged, this, &Betrachtungswache::Gemeldet);
    // The return to the program: the application becomes active again, or
    // one of the main windows is activated.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState zustand) {
                if (zustand == Qt::ApplicationActive)
                    QTimer::singleShot(0, this, &Betrachtungswache::Nachfragen);
            });
    qApp->installEventFilter(this);
}

bool Betrachtungswache::eventFilter(QObject* ziel, QEvent* ereignis) {
    if (ereignis->type() == QEvent::WindowActivate && qobject_cast<Hauptfenster*>(ziel))
        QTimer::singleShot(0, this, &Betrachtungswache::Nachfragen);
    return false;
}

Betrachtungswache::Stand Betrachtungswache::StandVon(const QString& datei) {
    struct stat info {};
    if (::stat(QFile::encodeName(datei).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {qint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void Betrachtungswache::Beobachten(const QString& datei, const QString& archiv,
                                   const QString& eintrag) {
    kopien_.removeIf([&](const Kopie& k) { return k.datei == datei; });
    kopien_.append({datei, archiv, eintrag, StandVon(datei), false});
    // Watched anew: a copy extracted again is a new file, whose watch the
    // old one's removal may take along.
    if (wache_.files().contains(datei))
        wache_.removePath(datei);
    wache_.addPath(datei);
    const QString ordner = QFileInfo(datei).absolutePath();
    if (!wache_.directories().contains(ordner))
        wache_.addPath(ordner);
}

void Betrachtungswache::Vergessen() {
    kopien_.clear();
    if (!wache_.files().isEmpty())
        wache_.removePaths(wache_.files());
    if (!wache_.directories().isEmpty())
        wache_.removePaths(wache_.directories());
}

void Betrachtungswache::Gemeldet(const QString& pfad) {
    for (Kopie& k : kopien_) {
        if (k.datei != pfad && QFileInfo(k.datei).absolutePath() != pfad)
            continue;
        k.gemeldet = true;
        // A save by renaming puts a new file there, which the watcher does
        // not know yet.
        if (!wache_.files().contains(k.datei) && QFileInfo::exists(k.datei))
            wache_.addPath(k.datei);
    }
}

bool Betrachtungswache::Wartet() const {
    return std::any_of(kopien_.begin(), kopien_.end(), [](const Kopie& k) { return k.gemeldet; });
}

void Betrachtungswache::Nachfragen() {
    if (fragt_)
        return; // the questions of this return are still open
    fragt_ = true;
    // One question after the other; what a Ja writes changes the list of
    // copies only through Beobachten, so the copies are gone through by
    // their paths.
    QStringList dateien;
    for (const Kopie& k : std::as_const(kopien_))
        dateien.append(k.datei);
    bool geschrieben = false;
    for (const QString& datei : std::as_const(dateien)) {
        const auto it = std::find_if(kopien_.begin(), kopien_.end(),
                                     [&](const Kopie& k) { return k.datei == datei; });
        if (it == kopien_.end() || !it->gemeldet)
            continue;
        it->gemeldet = false;
        const Stand jetzt = StandVon(datei);
        if (jetzt == it->stand || jetzt.inode < 0 || it->archiv != ArchivPfad())
            continue;
        it->stand = jetzt; // this change is asked about once
        const Kopie kopie = *it;
        const QString frage =
            QStringLiteral("Die Datei „%1“ wurde geändert. Soll sie im Archiv „%2“ aktualisiert "
                           "werden?")
                .arg(QFileInfo(datei).fileName(), QFileInfo(kopie.archiv).fileName());
        if (!Fragen::Aktuell().JaNein(frage, Programmtitel, MeldungsSymbol::Frage))
            continue;
        {
            Sanduhr sanduhr;
            komponentenbindung().Zip1().ZipReplace(kopie.archiv, kopie.eintrag, datei);
        }
        geschrieben = true;
    }
    // The list shows the archive as it is now, also after a refusal
    // because another program had changed it.
    if (geschrieben) {
        Sanduhr sanduhr;
        ArchivEinlesen();
    }
    fragt_ = false;
}
