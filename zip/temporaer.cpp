#include "temporaer.h"

#include "archivzustand.h"
#include "befehle.h"
#include "betrachtungswache.h"
#include "common/fragen.h"
#include "common/prozesse.h"
#include "common/sanduhr.h"
#include "eintragliste.h"
#include "fenster.h"
#include "hauptfenster.h"
#include "komponentenbindung.h"
#include "temporaerlauf.h"
#include "zip/komponente/format/eintragspfad.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

constexpr QFile::Permissions Ausfuehrbar =
    QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// Whether `pfad` (canonical) lies strictly below the folder `ordner`
// (canonical, non-empty).
bool Darunter(const QString& pfad, const QString& ordner) {
    if (pfad.isEmpty() || ordner.isEmpty())
        return false;
    const QString basis = ordner.endsWith(u'/') ? ordner : ordner + u'/';
    return pfad.startsWith(basis) && pfad.size() > basis.size();
}

} // namespace

QString TemporaerOrdnerName(const QDateTime& zeit) {
    // The C locale: ASCII digits and this order on every system.
    return QLocale::c().toString(zeit, QStringLiteral("MM-dd-yyyy-HH-mm-ss"));
}

QString TemporaerOrdner(const QDateTime& zeit) {
    const QString basis = TemporaerVerzeichnis() + u'/' + TemporaerOrdnerName(zeit);
    QDir dir;
    for (int n = 1; n <= 100; ++n) {
        const QString pfad = n == 1 ? basis : basis + QStringLiteral("-%1").arg(n);
        // mkdir fails on an existing name, so success means the folder is ours.
        if (dir.mkdir(pfad)) {
            TemporaerVermerken(laufliste::Art::Baum, pfad);
            return pfad;
        }
        if (!QFileInfo(pfad).exists() && !QFileInfo(pfad).isSymLink())
            return {}; // not a name clash: the temporary folder is not usable
    }
    return {};
}

bool BaumLoeschen(const QString& pfad) {
    const QFileInfo info(pfad);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(pfad);
    // Entries of a folder stored read-only can only go once it is writable.
    if ((info.permissions() & (QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner)) !=
        (QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner))
        QFile::setPermissions(pfad, info.permissions() | QFile::ReadOwner | QFile::WriteOwner |
                                        QFile::ExeOwner);
    bool alles = true;
    QDirIterator eintraege(pfad,
                           QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (eintraege.hasNext())
        alles = BaumLoeschen(eintraege.next()) && alles;
    return QDir().rmdir(pfad) && alles;
}

void TemporaerEntpacken() {
    QString ordner;
    {
        Sanduhr sanduhr;
        ordner = TemporaerOrdner(QDateTime::currentDateTime());
        if (!ordner.isEmpty())
            komponentenbindung().Zip1().ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ordner,
                                                   QString());
    }
    if (ordner.isEmpty()) {
        // Without a folder of its own there is nothing to extract into and
        // nothing that may be deleted afterwards.
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Im Ordner „%1“ kann kein temporärer Ordner angelegt werden.")
                .arg(QDir::toNativeSeparators(TemporaerVerzeichnis())),
            QStringLiteral("Temporär entpacken"), MeldungsSymbol::Fehler);
        return;
    }
    Prozesse::Aktuell().Oeffnen(ZielAusText(ordner + u'/'));
    Fragen::Aktuell().Hinweis(
        QStringLiteral("Wenn Sie 'Ok' wählen wird die das temporäre Verzeichnis, in das die "
                       "Datei(en) entpackt wurde(n), wieder gelöscht."),
        QStringLiteral("Temporär entpacken"), MeldungsSymbol::Warnung);
    // What is still in use elsewhere stays, and stays this run's to remove
    // at the exit.
    if (BaumLoeschen(ordner))
        TemporaerVergessen(ordner);
}

void DateiBetrachten(Hauptfenster& fenster) {
    EintragListe* liste = fenster.ListView1();
    const int i = liste->AktuellerEintrag();
    if (i < 0)
        return; // no entry: nothing to extract and nothing to open
    const QString name = liste->Text(i);
    QString grund;
    if (LokalerPfad(TemporaerVerzeichnis(), name, &grund).isEmpty()) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Die Datei „%1“ kann nicht betrachtet werden.\n\n%2").arg(name, grund),
            Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    const QString ordner = BetrachtungsOrdner(name);
    if (ordner.isEmpty()) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Im Ordner „%1“ kann kein temporärer Ordner angelegt werden.")
                .arg(QDir::toNativeSeparators(TemporaerVerzeichnis())),
            Programmtitel, MeldungsSymbol::Fehler);
        return;
    }
    const QString lokal = LokalerPfad(ordner, name);
    const QString tempEcht = QFileInfo(TemporaerVerzeichnis()).canonicalFilePath();
    {
        Sanduhr sanduhr;
        // The folders the extraction is going to make are this run's, and
        // so is the file; recorded first, so that a kill leaves no orphan.
        QStringList neueOrdner;
        for (QString oben = QFileInfo(lokal).path(); oben.size() > ordner.size();
             oben = QFileInfo(oben).path()) {
            if (QFileInfo(oben).exists() || QFileInfo(oben).isSymLink())
                break;
            neueOrdner.prepend(oben);
        }
        for (const QString& neu : std::as_const(neueOrdner))
            TemporaerVermerken(laufliste::Art::Ordner, neu);
        // An older copy must never stand in for the entry. Only this run's
        // copy reaches here; that one file goes, a link as a link, and only
        // below the temporary folder.
        const QFileInfo alt(lokal);
        const QString ortEcht = QFileInfo(alt.absolutePath()).canonicalFilePath();
        if ((alt.isSymLink() || alt.isFile()) &&
            (ortEcht == tempEcht || Darunter(ortEcht, tempEcht)))
            QFile::remove(lokal);
        TemporaerVermerken(laufliste::Art::Datei, lokal);
        komponentenbindung().Zip1().ZipExtractAuswahl(ArchivPfad(), {name}, ordner);
        // The component keeps the stored permissions; a viewed file is never
        // run, so it loses its execute bits (also a link's target below temp).
        const QString echt = QFileInfo(lokal).canonicalFilePath();
        const QFileInfo datei(echt);
        if (Darunter(echt, tempEcht) && datei.isFile() && (datei.permissions() & Ausfuehrbar))
            QFile::setPermissions(echt, datei.permissions() & ~Ausfuehrbar);
    }
    if (!QFileInfo::exists(lokal))
        return; // not extracted: the component has said why
    Betrachtungswache::Aktuell().Beobachten(lokal, ArchivPfad(), name);
    Prozesse::Aktuell().DateiOeffnen(lokal, [lokal] {
        const QFileInfo datei(lokal);
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Die Datei „%1“ kann mit keinem Programm geöffnet werden: Für ihre Art "
                           "ist keines eingerichtet.\n\nSie liegt im Ordner „%2“.")
                .arg(datei.fileName(), QDir::toNativeSeparators(datei.absolutePath())),
            Programmtitel, MeldungsSymbol::Warnung);
    });
}

void ListeDoppelklick(Hauptfenster& fenster) {
    if (fenster.ListView1()->Anzahl() == 0) {
        ArchivOeffnen();
        return;
    }
    if (Fragen::Aktuell().JaNein(QStringLiteral("Möchten Sie diese Datei temporär entpacken ?"),
                                 Programmtitel, MeldungsSymbol::Frage))
        TemporaerEntpacken();
}
