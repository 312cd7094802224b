#include "startargument.h"

#include "zip/komponente/gruende.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>

namespace {

Startargument Meldung(const QString& text) {
    Startargument ergebnis;
    ergebnis.art = Startargument::Art::Meldung;
    ergebnis.meldung = text;
    return ergebnis;
}

QString Zitat(const QString& text) {
    return QStringLiteral("„%1“").arg(text);
}

// Whether `text` begins like an address with a scheme ("file:", "https:").
// One letter before the colon is a drive on Windows, not a scheme.
bool SiehtAusWieAdresse(const QString& text) {
    static const QRegularExpression schema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return schema.match(text).hasMatch();
}

// The checks of a local path: it must name a readable ordinary file.
Startargument PfadPruefen(const QString& angabe, const QString& arbeitsordner) {
    const QString absolut = QDir(arbeitsordner).absoluteFilePath(angabe);
    const QString gezeigt = QDir::toNativeSeparators(absolut);
    const QFileInfo info(absolut);
    if (!info.exists()) {
        if (info.isSymLink())
            return Meldung(QStringLiteral("Die Verknüpfung %1 zeigt auf keine vorhandene Datei.")
                               .arg(Zitat(gezeigt)));
        return Meldung(QStringLiteral("Die Datei %1 gibt es nicht.").arg(Zitat(gezeigt)));
    }
    if (info.isDir())
        return Meldung(
            QStringLiteral("%1 ist ein Ordner und kein ZIP-Archiv.").arg(Zitat(gezeigt)));
    // FIFOs, devices and sockets: opening a FIFO for reading would wait for a
    // writer, and none of them is an archive.
    if (!info.isFile())
        return Meldung(QStringLiteral("%1 ist keine gewöhnliche Datei und kann nicht als "
                                      "ZIP-Archiv geöffnet werden.")
                           .arg(Zitat(gezeigt)));
    QFile datei(absolut);
    if (!datei.open(QIODevice::ReadOnly)) {
        const int fehler = errno;
        return Meldung(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                           .arg(Zitat(gezeigt), SystemGrund(fehler ? fehler : EACCES)));
    }
    datei.close();

    // The folder resolved ("." and ".." as the file system sees them, links
    // of folders included), the name kept as given.
    const QString ordner = QFileInfo(info.absolutePath()).canonicalFilePath();
    Startargument ergebnis;
    ergebnis.art = Startargument::Art::Archiv;
    ergebnis.pfad = ordner.isEmpty() ? absolut : QDir(ordner).filePath(info.fileName());
    return ergebnis;
}

Startargument AdressePruefen(const QString& angabe, const QString& arbeitsordner) {
    const QUrl adresse(angabe);
    const QString rechner = adresse.host();
    if (!adresse.isValid() || adresse.scheme().compare(u"file", Qt::CaseInsensitive) != 0 ||
        (!rechner.isEmpty() && rechner.compare(u"localhost", Qt::CaseInsensitive) != 0))
        return Meldung(QStringLiteral("%1 ist keine Datei auf diesem Rechner. Quarnel öffnet nur "
                                      "Archive, die als lokale Datei vorliegen.")
                           .arg(Zitat(angabe)));
    QUrl lokal = adresse;
    lokal.setHost(QString());
    const QString pfad = lokal.toLocalFile();
    if (pfad.isEmpty())
        return Meldung(QStringLiteral("Die Adresse %1 nennt keine Datei.").arg(Zitat(angabe)));
    return PfadPruefen(pfad, arbeitsordner);
}

} // namespace

Startargument StartargumentLesen(const QStringList& argumente, const QString& arbeitsordner) {
    bool optionenVorbei = false;
    for (const QString& argument : argumente) {
        if (!optionenVorbei && argument == QLatin1String("--")) {
            optionenVorbei = true;
            continue;
        }
        if (argument.isEmpty())
            continue; // what a launcher leaves for a missing file
        if (!optionenVorbei && argument.startsWith(u'-'))
            return Meldung(
                QStringLiteral("Unbekannte Option %1.\n\nEin Archiv, dessen Name mit „-“ beginnt, "
                               "öffnen Sie mit „quarnel32 -- %2“ oder „quarnel32 ./%2“.")
                    .arg(Zitat(argument), argument));
        // A file whose name happens to look like an address is still a file.
        if (!optionenVorbei && SiehtAusWieAdresse(argument) &&
            !QFileInfo::exists(QDir(arbeitsordner).absoluteFilePath(argument)))
            return AdressePruefen(argument, arbeitsordner);
        return PfadPruefen(argument, arbeitsordner);
    }
    return {};
}
