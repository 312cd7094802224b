/*
 * Extracts the chosen rows of the open archive into a new temporary folder and returns drag data
 * listing the top-level files and folders that came out; nullptr means no drag. Each folder is
 * recorded in Ziehordner as soon as it is created. ZiehordnerLoeschen can therefore remove it
 * later, even if the run was stopped or wrote nothing.
 */
#include "herausziehen.h"

#include "archivzustand.h"
#include "common/fragen.h"
#include "common/sanduhr.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "komponentenbindung.h"
#include "temporaer.h"
#include "zip/komponente/format/eintragspfad.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace {

QStringList& Ziehordner() {
    static QStringList ordner;
    return ordner;
}

} // namespace

QMimeData* Herausziehen(const QList<int>& zeilen) {
    if (zeilen.isEmpty() || ArchivDatei.isEmpty())
        return nullptr;
    const QString ordner = TemporaerOrdner(QDateTime::currentDateTime());
    if (ordner.isEmpty()) {
        Fragen::Aktuell().Hinweis(
            QStringLiteral("Im Ordner „%1“ kann kein temporärer Ordner angelegt werden.")
                .arg(QDir::toNativeSeparators(TemporaerVerzeichnis())),
            Programmtitel, MeldungsSymbol::Fehler);
        return nullptr;
    }
    Ziehordner().append(ordner);

    QStringList namen;
    namen.reserve(zeilen.size());
    for (int zeile : zeilen)
        namen.append(Eintraege().Name(zeile));
    {
        // One run under the component's progress window; its "Abbrechen"
        // stops the run, and no drag follows.
        Sanduhr sanduhr;
        ZipKomponente& zip = komponentenbindung().Zip1();
        // When every row is chosen, the whole archive is extracted with the *.* mask instead of by
        // name.
        if (zeilen.size() == Eintraege().rowCount())
            zip.ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ordner, QString());
        else
            zip.ZipExtractAuswahl(ArchivPfad(), namen, ordner);
        // A stopped run returns before any data is built; its folder stays recorded.
        if (zip.Abgebrochen())
            return nullptr;
    }

    // What the entries became, each top once; names the component refused
    // were not written and are left out.
    QList<QUrl> adressen;
    QSet<QString> gesehen;
    for (const QString& name : std::as_const(namen)) {
        const EintragsPfad pfad = PfadFuerEintrag(name);
        if (!pfad.gueltig() || pfad.teile.isEmpty())
            continue;
        // Only the first path part is listed: entries a/b.txt and a/c.txt give a single URL, for
        // ordner/a.
        const QString oben = ordner + u'/' + pfad.teile.front();
        if (gesehen.contains(oben))
            continue;
        gesehen.insert(oben);
        const QFileInfo info(oben);
        // exists follows links, so a link whose target is gone is kept through isSymLink.
        if (info.exists() || info.isSymLink())
            adressen.append(QUrl::fromLocalFile(oben));
    }
    if (adressen.isEmpty())
        return nullptr;
    auto* daten = new QMimeData;
    daten->setUrls(adressen);
    return daten;
}

QMimeData* ZiehenBeginnen(const QList<int>& zeilen) {
    QMimeData* daten = Herausziehen(zeilen);
    // Extraction can outlast the press: if the left button is no longer down, the data is
    // discarded and no drag starts.
    if (daten && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        delete daten;
        return nullptr;
    }
    return daten;
}

void ZiehordnerLoeschen() {
    for (const QString& ordner : std::as_const(Ziehordner()))
        BaumLoeschen(ordner); // what another program still holds stays
    Ziehordner().clear();
}
