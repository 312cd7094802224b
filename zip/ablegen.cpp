/*
 * Drops of local files onto the main windows. AblageBehandeln asks AblageBestimmen what a drop
 * would do and answers the event. For a real drop, it defers the work with a zero-time timer to
 * ArchivOeffnenPfad or PfadeHinzufuegen. PfadeHinzufuegen resolves each path with Aufgeloest,
 * refuses the open archive or a folder holding it, hands the rest to the archive component, and
 * reads the list again. Whether an archive is open comes from the shared ArchivDatei.
 */
#include "ablegen.h"

#include "archivzustand.h"
#include "befehle.h"
#include "common/fragen.h"
#include "common/sanduhr.h"
#include "einlesen.h"
#include "fenster.h"
#include "komponentenbindung.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {

// `pfad` with its folder resolved as the file system sees it and its own
// name kept: a dropped link stays the link, and two spellings of one place
// compare equal.
QString Aufgeloest(const QString& pfad) {
    const QFileInfo info(QDir::cleanPath(pfad));
    // canonicalFilePath is empty when the folder does not exist, and the absolute path is used
    // then. For example, "/a/./b/../lnk" keeps "lnk" unresolved under the canonical "/a".
    const QString ordner = QFileInfo(info.absolutePath()).canonicalFilePath();
    return ordner.isEmpty() ? info.absoluteFilePath() : QDir(ordner).filePath(info.fileName());
}

QStringList LokalePfade(const QList<QUrl>& adressen) {
    QStringList pfade;
    pfade.reserve(adressen.size());
    for (const QUrl& adresse : adressen) {
        // A single non-local address empties the whole list, so a mixed drop is refused entirely.
        if (!adresse.isLocalFile())
            return {};
        pfade.append(adresse.toLocalFile());
    }
    return pfade;
}

void Ablehnen(const QString& text) {
    Fragen::Aktuell().Hinweis(text, Programmtitel, MeldungsSymbol::Fehler);
}

} // namespace

Ablage AblageBestimmen(const QList<QUrl>& adressen, bool strg) {
    const QStringList pfade = LokalePfade(adressen);
    // While a dialog or a progress window is open, the windows take nothing.
    if (pfade.isEmpty() || QApplication::activeModalWidget())
        return Ablage::Keine;
    // With no archive open or with Ctrl held, only exactly one existing file opens; a folder or
    // several paths are refused.
    if (ArchivDatei.isEmpty() || strg)
        return pfade.size() == 1 && QFileInfo(pfade.front()).isFile() ? Ablage::Oeffnen
                                                                      : Ablage::Keine;
    return Ablage::Hinzufuegen;
}

void AblageBehandeln(QDropEvent& ereignis, bool fallenlassen) {
    const QMimeData* daten = ereignis.mimeData();
    // A non-null source means the drag began in this application.
    const Ablage art =
        ereignis.source() || !daten || !daten->hasUrls()
            ? Ablage::Keine
            : AblageBestimmen(daten->urls(), ereignis.modifiers() & Qt::ControlModifier);
    if (art == Ablage::Keine) {
        ereignis.ignore();
        return;
    }
    ereignis.setDropAction(Qt::CopyAction);
    ereignis.accept();
    if (!fallenlassen)
        return;
    // The paths are copied into the lambda, which runs only after this handler has returned.
    const QStringList pfade = LokalePfade(daten->urls());
    QTimer::singleShot(0, qApp, [art, pfade] {
        if (QApplication::activeModalWidget())
            return; // a dialog came up meanwhile
        if (art == Ablage::Oeffnen)
            ArchivOeffnenPfad(pfade.front());
        else
            PfadeHinzufuegen(pfade);
    });
}

void PfadeHinzufuegen(const QStringList& pfade) {
    if (ArchivDatei.isEmpty() || pfade.isEmpty())
        return;
    // The archive is written beside itself and put in place when complete:
    // it cannot also be one of its own sources.
    const QString archiv = Aufgeloest(ArchivPfad());
    QStringList quellen;
    quellen.reserve(pfade.size());
    for (const QString& pfad : pfade) {
        const QString echt = Aufgeloest(pfad);
        if (echt == archiv) {
            Ablehnen(QStringLiteral("Das geöffnete Archiv „%1“ kann nicht in sich selbst "
                                    "aufgenommen werden. Es wurde nichts hinzugefügt.")
                         .arg(QDir::toNativeSeparators(archiv)));
            return;
        }
        const QFileInfo info(echt);
        // The added separator keeps the folder "/x/ab" from matching the archive "/x/abc.zip".
        if (info.isDir() && !info.isSymLink() && archiv.startsWith(echt + u'/')) {
            Ablehnen(QStringLiteral("Der Ordner „%1“ enthält das geöffnete Archiv „%2“, und ein "
                                    "Archiv kann nicht in sich selbst aufgenommen werden. Es "
                                    "wurde nichts hinzugefügt.")
                         .arg(QDir::toNativeSeparators(echt), QDir::toNativeSeparators(archiv)));
            return;
        }
        quellen.append(echt);
    }
    {
        Sanduhr sanduhr;
        komponentenbindung().Zip1().ZipCompressPfade(quellen, ArchivVerzeichnis, ArchivDatei);
    }
    // The list is read again after the component's call, without looking at what that call did.
    Sanduhr sanduhr;
    ArchivEinlesen();
}
