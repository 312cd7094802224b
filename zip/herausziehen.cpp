#include "herausziehen.h"

#include "archivzustand.h"
#include "common/fragen.h"
#include "common/sanduhr.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "komponentenbindung.h"
#include "temporaer.h"
#include "zip/komponente/format/eintragspfad.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QSet>
#include <QUrl>

namespace {

QStringList& Ziehordner() {
    static QStringList ordner;
    return ordner;
}

// One extract call per entry, as the extract dialog makes them for the
// selected entries. Many entries get one progress window over all the
// calls, in place of the component's own for each call; its button stops
// the run, also in the middle of a long entry. False when stopped.
bool EinzelnEntpacken(const QStringList& namen, const QString& ordner) {
    ZipKomponente& zip = komponentenbindung().Zip1();
    QProgressDialog fortschritt(QStringLiteral("Dateien werden entpackt …"),
                                QStringLiteral("Abbrechen"), 0, int(namen.size()),
                                QApplication::activeWindow());
    fortschritt.setObjectName(QStringLiteral("Fortschritt"));
    fortschritt.setWindowTitle(QStringLiteral("Dateien werden entpackt …"));
    fortschritt.setWindowModality(Qt::ApplicationModal);
    fortschritt.setMinimumDuration(ZiehFortschrittNach);
    fortschritt.setAutoClose(false);
    fortschritt.setAutoReset(false);

    struct Zurueck {
        ZipKomponente& zip;
        bool vorher;
        ~Zurueck() { zip.autoFortschritt = vorher; }
    } zurueck{zip, zip.autoFortschritt};
    zip.autoFortschritt = false;
    const QMetaObject::Connection mitten =
        QObject::connect(&zip, &ZipKomponente::Fortschritt, &fortschritt, [&] {
            if (fortschritt.isVisible())
                QCoreApplication::processEvents();
            if (fortschritt.wasCanceled())
                zip.Abbrechen();
        });

    for (qsizetype i = 0; i < namen.size() && !fortschritt.wasCanceled(); ++i) {
        fortschritt.setValue(int(i));
        zip.ZipExtract(ArchivPfad(), namen[i], ordner, QString());
    }
    QObject::disconnect(mitten);
    return !fortschritt.wasCanceled();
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
        Sanduhr sanduhr;
        if (zeilen.size() == Eintraege().rowCount()) {
            komponentenbindung().Zip1().ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ordner,
                                                   QString());
        } else if (!EinzelnEntpacken(namen, ordner)) {
            return nullptr;
        }
    }

    // What the entries became, each top once; names the component refused
    // were not written and are left out.
    QList<QUrl> adressen;
    QSet<QString> gesehen;
    for (const QString& name : std::as_const(namen)) {
        const EintragsPfad pfad = PfadFuerEintrag(name);
        if (!pfad.gueltig() || pfad.teile.isEmpty())
            continue;
        const QString oben = ordner + u'/' + pfad.teile.front();
        if (gesehen.contains(oben))
            continue;
        gesehen.insert(oben);
        const QFileInfo info(oben);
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
