#include "befehlszeile.h"

#include "common/fragen.h"
#include "eintragmodell.h"
#include "komponentenbindung.h"
#include "startargument.h"
#include "zip/komponente/gruende.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Modus = Befehlszeile::Modus;

QString Zitat(const QString& text) {
    return QStringLiteral("„%1“").arg(text);
}

Befehlszeile Fehler(const QString& meldung) {
    Befehlszeile aufruf;
    aufruf.modus = Modus::Fehler;
    aufruf.meldung = meldung + QStringLiteral("\n\n„quarnel32 --hilfe“ zeigt alle Aufrufe.");
    return aufruf;
}

void Melden(const QString& text) {
    Fragen::Aktuell().Hinweis(text, Programmtitel, MeldungsSymbol::Fehler);
}

// Something at `pfad`, a link that points nowhere included. A name the
// folder does not let us look at counts as free: making it then fails with
// the reason, where counting on would never end.
bool Belegt(const QString& pfad) {
    struct stat st {};
    return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0;
}

// A path of an operand: absolute, or a file:// URL as file managers pass
// it. A file whose name only looks like a URL is still that file.
std::optional<QString> Pfad(const QString& angabe, const QString& arbeitsordner, QString* meldung) {
    const QString absolut = QDir(arbeitsordner).absoluteFilePath(angabe);
    if (angabe.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) && !Belegt(absolut)) {
        const QUrl adresse(angabe);
        const QString rechner = adresse.host();
        QUrl lokal = adresse;
        lokal.setHost(QString());
        const QString pfad = lokal.toLocalFile();
        if (!adresse.isValid() || pfad.isEmpty() ||
            (!rechner.isEmpty() && rechner.compare(u"localhost", Qt::CaseInsensitive) != 0)) {
            *meldung = QStringLiteral("%1 ist keine Datei auf diesem Rechner.").arg(Zitat(angabe));
            return std::nullopt;
        }
        return QDir::cleanPath(pfad);
    }
    return QDir::cleanPath(absolut);
}

// A new folder in `ordner` named after `stamm`, made here so that nothing
// else can have put anything into it; nullopt after its message.
std::optional<QString> OrdnerAnlegen(const QString& ordner, const QString& stamm) {
    for (;;) {
        const QString pfad = QDir(ordner).filePath(FreierName(ordner, stamm, QString()));
        if (::mkdir(QFile::encodeName(pfad).constData(), 0777) == 0)
            return pfad;
        if (errno != EEXIST) {
            Melden(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2")
                       .arg(Zitat(pfad), SystemGrund(errno)));
            return std::nullopt;
        }
        // Taken since the look: the next name.
    }
}

// Extracts one archive; true when every entry came out.
bool ArchivEntpacken(ZipKomponente& zip, const QString& angabe, Modus modus,
                     const QString& zielOrdner) {
    // The checks of the archive argument: missing, a folder, a device,
    // unreadable each get their message.
    const Startargument archiv = StartargumentLesen({QStringLiteral("--"), angabe}, QString());
    if (archiv.art != Startargument::Art::Archiv) {
        Melden(archiv.meldung);
        return false;
    }
    const QString& pfad = archiv.pfad;
    const QString name = QFileInfo(pfad).fileName();

    QStringList namen;
    const auto verbindung = QObject::connect(
        &zip, &ZipKomponente::ZipFileInformation,
        [&namen](const ZipDateiInformation& info) { namen.append(info.Filename); });
    struct Trennen {
        QMetaObject::Connection verbindung;
        ~Trennen() { QObject::disconnect(verbindung); }
    } trennen{verbindung};
    if (!zip.ZipReadDirectory(pfad)) {
        const QString grund = zip.LeseFehler();
        const qint64 anzahl = zip.EintraegeSuchen(pfad);
        // A scan stopped before it found anything has said so already.
        if (anzahl <= 0 && zip.SucheAbgebrochen())
            return false;
        if (anzahl <= 0) {
            // A file that does not even begin like one is named for what it
            // is, not as a damaged archive.
            QFile datei(pfad);
            const bool wieZip = datei.open(QIODevice::ReadOnly) && datei.read(2) == "PK";
            Melden(
                wieZip
                    ? QStringLiteral("%1 kann nicht entpackt werden.\n\n%2").arg(Zitat(name), grund)
                    : QStringLiteral("%1 ist kein ZIP-Archiv und kann nicht entpackt "
                                     "werden.")
                          .arg(Zitat(name)));
            return false;
        }
        const QString frage =
            QStringLiteral("Das Inhaltsverzeichnis des Archivs %1 fehlt oder ist beschädigt. %2")
                .arg(Zitat(name),
                     anzahl == 1 ? QStringLiteral("Es wurde 1 Eintrag gefunden. Soll er entpackt "
                                                  "werden?")
                                 : QStringLiteral("Es wurden %1 Einträge gefunden. Sollen sie "
                                                  "entpackt werden?")
                                       .arg(anzahl));
        if (!Fragen::Aktuell().JaNein(frage, Programmtitel, MeldungsSymbol::Frage))
            return false;
        zip.GefundeneNehmen(pfad);
        namen.clear();
        zip.ZipReadDirectory(pfad); // now the entries found
    }

    const QString neben = QFileInfo(pfad).path();
    QString ziel = zielOrdner;
    bool eigenerOrdner = false;
    if (modus == Modus::OrdnerEntpacken ||
        (modus == Modus::HierEntpacken && BrauchtOrdner(namen, neben))) {
        const auto neu = OrdnerAnlegen(neben, Stamm(name));
        if (!neu) {
            zip.GerettetVergessen();
            return false;
        }
        ziel = *neu;
        eigenerOrdner = true;
    } else if (modus == Modus::HierEntpacken) {
        ziel = neben;
    }
    const bool ok = zip.ZipExtract(pfad, QStringLiteral("*.*"), ziel, QString());
    // A folder of our own that stayed empty (an empty archive, a stop before
    // the first entry) is not left behind; one with anything in it stays.
    if (eigenerOrdner)
        QDir().rmdir(ziel);
    zip.GerettetVergessen();
    return ok;
}

bool Komprimieren(ZipKomponente& zip, const QStringList& pfade) {
    for (const QString& pfad : pfade) {
        struct stat st {};
        if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) {
            Melden(errno == ENOENT ? QStringLiteral("Die Datei %1 gibt es nicht.").arg(Zitat(pfad))
                                   : QStringLiteral("%1 kann nicht gelesen werden: %2")
                                         .arg(Zitat(pfad), SystemGrund(errno)));
            return false;
        }
    }
    // Beside the first item; one item gives its name, several the name of
    // their folder.
    const QFileInfo erstes(pfade.first());
    const QString ordner = erstes.path();
    QString stamm;
    if (pfade.size() > 1)
        stamm = QFileInfo(ordner).fileName();
    else
        stamm = erstes.isDir() ? erstes.fileName() : Stamm(erstes.fileName());
    if (stamm.isEmpty())
        stamm = QStringLiteral("Archiv"); // the root folder has no name

    // The name is taken by making the file: an archive that exists is never
    // added to or replaced. The writer makes an empty file into a new archive.
    QString archiv;
    for (;;) {
        archiv = QDir(ordner).filePath(FreierName(ordner, stamm, QStringLiteral(".zip")));
        const int fd = ::open(QFile::encodeName(archiv).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST) {
            Melden(QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2")
                       .arg(Zitat(archiv), SystemGrund(errno)));
            return false;
        }
    }
    const QFileInfo ziel(archiv);
    const bool ok = zip.ZipCompressPfade(pfade, ziel.path(), ziel.fileName());
    struct stat st {};
    if (!ok && ::stat(QFile::encodeName(archiv).constData(), &st) == 0 && st.st_size == 0)
        QFile::remove(archiv); // nothing was written into it
    return ok;
}

} // namespace

Befehlszeile BefehlszeileLesen(const QStringList& argumente, const QString& arbeitsordner) {
    static const QList<std::pair<QLatin1String, Modus>> Modi = {
        {QLatin1String("--hier-entpacken"), Modus::HierEntpacken},
        {QLatin1String("--ordner-entpacken"), Modus::OrdnerEntpacken},
        {QLatin1String("--entpacken-nach"), Modus::EntpackenNach},
        {QLatin1String("--komprimieren"), Modus::Komprimieren},
        {QLatin1String("--hilfe"), Modus::Hilfe},
        {QLatin1String("--help"), Modus::Hilfe},
    };
    // A launcher leaves an empty argument for a file it does not have.
    qsizetype i = 0;
    while (i < argumente.size() && argumente[i].isEmpty())
        ++i;
    Befehlszeile aufruf;
    if (i == argumente.size())
        return aufruf;
    const QString option = argumente[i];
    for (const auto& [name, modus] : Modi)
        if (option == name)
            aufruf.modus = modus;
    if (aufruf.modus == Modus::Oeffnen || aufruf.modus == Modus::Hilfe)
        return aufruf;

    QStringList angaben;
    bool optionenVorbei = false;
    for (++i; i < argumente.size(); ++i) {
        const QString& argument = argumente[i];
        if (argument.isEmpty())
            continue;
        if (!optionenVorbei && argument == QLatin1String("--")) {
            optionenVorbei = true;
            continue;
        }
        if (!optionenVorbei && argument.startsWith(u'-'))
            return Fehler(QStringLiteral("Unbekannte Option %1.\n\nEin Name, der mit „-“ beginnt, "
                                         "folgt auf „--“: „quarnel32 %2 -- %3“.")
                              .arg(Zitat(argument), option, argument));
        QString meldung;
        const auto pfad = Pfad(argument, arbeitsordner, &meldung);
        if (!pfad)
            return Fehler(meldung);
        angaben.append(*pfad);
    }
    if (aufruf.modus == Modus::EntpackenNach) {
        if (angaben.size() < 2)
            return Fehler(QStringLiteral("Nach %1 fehlen der Zielordner und mindestens ein Archiv.")
                              .arg(Zitat(option)));
        aufruf.ziel = angaben.takeFirst();
    } else if (angaben.isEmpty()) {
        return Fehler(
            aufruf.modus == Modus::Komprimieren
                ? QStringLiteral("Nach %1 fehlt, was gepackt werden soll.").arg(Zitat(option))
                : QStringLiteral("Nach %1 fehlt das Archiv.").arg(Zitat(option)));
    }
    aufruf.pfade = angaben;
    return aufruf;
}

QString Gebrauch() {
    return QStringLiteral(
        "Aufruf:\n"
        "  quarnel32 [ARCHIV]\n"
        "      öffnet Quarnel, mit dem ARCHIV, wenn eines genannt ist.\n"
        "  quarnel32 --hier-entpacken ARCHIV...\n"
        "      entpackt jedes ARCHIV neben sich: direkt, wenn es oben nur einen\n"
        "      Eintrag hat, sonst in einen neuen Ordner mit dem Namen des Archivs\n"
        "      („Post.zip“ → „Post/“, „Post (2)/“, wenn es „Post“ schon gibt).\n"
        "      Ein versteckter Eintrag oben („.config/“) und ein Ordner, den es\n"
        "      neben dem Archiv schon gibt, kommen ebenfalls in den neuen Ordner.\n"
        "  quarnel32 --ordner-entpacken ARCHIV...\n"
        "      entpackt jedes ARCHIV immer in einen neuen Ordner mit seinem Namen.\n"
        "  quarnel32 --entpacken-nach ORDNER ARCHIV...\n"
        "      entpackt jedes ARCHIV in den ORDNER (er wird angelegt, wenn er fehlt).\n"
        "  quarnel32 --komprimieren DATEI...\n"
        "      packt die Dateien und Ordner in ein neues ZIP-Archiv neben der\n"
        "      ersten: „Bericht.pdf“ → „Bericht.zip“, mehrere nach ihrem Ordner\n"
        "      benannt; ein vorhandenes Archiv bleibt, das neue heißt dann\n"
        "      „Name (2).zip“.\n"
        "  quarnel32 --hilfe\n"
        "      zeigt diesen Text.\n"
        "\n"
        "Namen, die mit „-“ beginnen, folgen auf „--“. Rückgabewert 0, wenn alles\n"
        "entpackt oder gepackt wurde, sonst 1.\n");
}

QString FreierName(const QString& ordner, const QString& stamm, const QString& endung) {
    const QDir dort(ordner);
    QString name = stamm + endung;
    for (int n = 2; Belegt(dort.filePath(name)); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stamm).arg(n).arg(endung);
    return name;
}

QString Stamm(const QString& name) {
    const qsizetype punkt = name.lastIndexOf(u'.');
    return punkt > 0 ? name.left(punkt) : name;
}

bool BrauchtOrdner(const QStringList& eintraege, const QString& daneben) {
    QSet<QString> oben;
    bool obenOrdner = false; // the single top item is a folder
    for (const QString& eintrag : eintraege) {
        // "./a" and "/a" land where "a" does; a name with ".." is refused
        // by the extraction and counts for nothing here.
        QStringList teile = eintrag.split(u'/', Qt::SkipEmptyParts);
        if (teile.contains(QLatin1String("..")))
            continue;
        teile.removeAll(QStringLiteral("."));
        if (teile.isEmpty())
            continue;
        oben.insert(teile.first());
        if (oben.size() > 1)
            return true;
        obenOrdner = obenOrdner || teile.size() > 1 || eintrag.endsWith(u'/');
    }
    if (oben.isEmpty())
        return false;
    // One item: a hidden one (".config/", ".profile") is not put among the
    // user's own settings, and a folder that exists is not merged into.
    const QString einziges = *oben.cbegin();
    return einziges.startsWith(u'.') || (obenOrdner && Belegt(QDir(daneben).filePath(einziges)));
}

int BefehlszeileAusfuehren(const Befehlszeile& aufruf) {
    if (aufruf.modus == Modus::Fehler) {
        Melden(aufruf.meldung);
        return 1;
    }
    // The host of the component shows its progress window; the listing
    // read for the folder rule goes to no list.
    EintragModell eintraege;
    Komponentenbindung bindung(eintraege);
    ZipKomponente& zip = bindung.Zip1();
    QObject::disconnect(&zip, &ZipKomponente::ZipFileInformation, &bindung, nullptr);
    bool ok = true;
    switch (aufruf.modus) {
    case Modus::HierEntpacken:
    case Modus::OrdnerEntpacken:
    case Modus::EntpackenNach:
        for (const QString& archiv : aufruf.pfade)
            ok = ArchivEntpacken(zip, archiv, aufruf.modus, aufruf.ziel) && ok;
        break;
    case Modus::Komprimieren:
        ok = Komprimieren(zip, aufruf.pfade);
        break;
    case Modus::Oeffnen:
    case Modus::Hilfe:
    case Modus::Fehler:
        break;
    }
    return ok ? 0 : 1;
}
