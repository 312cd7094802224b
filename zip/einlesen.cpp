/*
 * Reads an archive's directory through Zip1 into the entry model that both main windows share,
 * then shows the summary and enables the archive commands in each. ArchivEinlesen empties the list
 * and collects rows straight into it, while AnderesArchivEinlesen collects aside and takes the
 * rows over only after a complete read.
 */
#include "einlesen.h"

#include "archivzustand.h"
#include "eintragmodell.h"
#include "fenster.h"
#include "hauptfenster.h"
#include "komponentenbindung.h"

#include <QFileInfo>
#include <QLabel>

namespace {

// The summary of what the component read last, in both status bars.
void StatusZeigen(const ZipKomponente& zip) {
    const QString text =
        Statustext(zip.ZipFileCount(), zip.ZipTotalCompressed(), zip.ZipTotalUncompressed());
    for (Hauptfenster* fenster : BeideFenster())
        fenster->Statustext()->setText(text);
}

void ArchivBefehleFreigeben() {
    for (Hauptfenster* fenster : BeideFenster()) {
        fenster->ArchivBefehleFreigeben();
        fenster->ArchivOffen(true);
    }
}

} // namespace

QString Statustext(qint64 anzahl, qint64 komprimiert, qint64 unkomprimiert) {
    // Numbers carry a blank in front when they are zero or positive.
    const auto zahl = [](qint64 n) {
        // For example, 5 gives " 5" and -3 gives "-3".
        return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
    };
    // Integer division truncates: 1500 bytes show as " 1 KB", 1023 as " 0 KB".
    return zahl(anzahl) + QStringLiteral(" Datei(en), Größe komprimiert:") +
           zahl(komprimiert / 1024) + QStringLiteral(" KB, unkomprimiert:") +
           zahl(unkomprimiert / 1024) + QStringLiteral(" KB");
}

Einlesung ArchivEinlesen() {
    // Only an ordinary file counts; a name with a leading dot is one too.
    const QFileInfo archiv(ArchivPfad());
    // An unset ArchivDatei or a path that is no file returns before anything is touched.
    if (ArchivDatei.isEmpty() || !archiv.isFile())
        return Einlesung::KeineDatei;
    Eintraege().Leeren();
    // The commands and the open state are set before the read, whatever it returns.
    ArchivBefehleFreigeben();
    ZipKomponente& zip = komponentenbindung().Zip1();
    Eintraege().SammelnBeginnen();
    const bool gelesen = zip.ZipReadDirectory(ArchivPfad());
    // Collecting ends on failure too.
    Eintraege().SammelnBeenden();
    if (!gelesen)
        return Einlesung::Fehlgeschlagen;
    StatusZeigen(zip);
    return Einlesung::Gelesen;
}

Einlesung AnderesArchivEinlesen(const QString& pfad) {
    if (!QFileInfo(pfad).isFile())
        return Einlesung::KeineDatei;
    ZipKomponente& zip = komponentenbindung().Zip1();
    // The shown rows stay until BeiseiteUebernehmen replaces them.
    Eintraege().BeiseiteSammeln();
    if (!zip.ZipReadDirectory(pfad)) {
        Eintraege().BeiseiteVerwerfen();
        return Einlesung::Fehlgeschlagen;
    }
    Eintraege().BeiseiteUebernehmen();
    ArchivBefehleFreigeben();
    StatusZeigen(zip);
    return Einlesung::Gelesen;
}
