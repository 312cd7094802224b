#include "zip/komponente/schreiben/packen.h"

#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/schreiben/aenderungssperre.h"
#include "zip/komponente/schreiben/archivschreiber.h"
#include "zip/komponente/schreiben/eigenschaften.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/schreiben/presse.h"
#include "zip/komponente/schreiben/sammler.h"
#include "zip/komponente/system/sicherschreiben.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <unistd.h>

namespace {

// A "mimetype" larger than this is no type name: it is added like any file.
constexpr off_t MimetypeGroesste = 1024;

// The plan of an add: every old entry stays where it is in the directory,
// but one of the same name (as the listing reads it; of equal names the
// first) gives its place to the new entry, and the others of that name
// go, so that no reader finds the old data under it; names not yet there
// follow after the old ones, in the order collected. A link's target is read and
// an empty file opened now: one that cannot be is left out and named.
void Planen(const std::vector<Quelle>& quellen, const QStringList& alteNamen, bool mimetypeVorn,
            Schreibplan& plan, Probleme& probleme) {
    QHash<QString, std::size_t> platz; // name → its place in the new directory
    platz.reserve(alteNamen.size() + qsizetype(quellen.size()));
    for (qsizetype i = 0; i < alteNamen.size(); ++i)
        plan.verzeichnis.push_back({std::size_t(i), SIZE_MAX, {}});
    for (qsizetype i = alteNamen.size() - 1; i >= 0; --i)
        platz.insert(alteNamen[i], std::size_t(i)); // the first of equal names wins
    for (const Quelle& q : quellen) {
        NeuerEintrag e;
        e.eintrag = q.eintrag;
        e.pfad = q.pfad;
        e.st = q.st;
        if (S_ISLNK(q.st.st_mode)) {
            char ziel[4096];
            const ssize_t n = ::readlink(QFile::encodeName(q.pfad).constData(), ziel, sizeof ziel);
            if (n <= 0 || std::size_t(n) >= sizeof ziel) {
                probleme.Hinzu(q.eintrag, SystemGrund(n < 0 ? errno : ENAMETOOLONG));
                continue;
            }
            e.linkZiel = QByteArray(ziel, qsizetype(n));
        } else if (mimetypeVorn && q.eintrag == QLatin1String("mimetype") &&
                   S_ISREG(q.st.st_mode) && q.st.st_size <= MimetypeGroesste) {
            // An EPUB's or ODF file's first entry: read now, written first.
            e.vorn = true;
            e.inhalt.resize(qsizetype(q.st.st_size));
            const int fd = QuelleOeffnen(q.pfad, q.st.st_dev, q.st.st_ino);
            const bool gelesen =
                fd >= 0 && GanzLesen(fd, 0, std::size_t(e.inhalt.size()),
                                     reinterpret_cast<unsigned char*>(e.inhalt.data()));
            const int nummer = errno;
            if (fd >= 0)
                ::close(fd);
            if (!gelesen) {
                probleme.Hinzu(q.eintrag, SystemGrund(nummer));
                continue;
            }
        } else if (S_ISREG(q.st.st_mode) && q.st.st_size == 0) {
            const int fd = QuelleOeffnen(q.pfad, q.st.st_dev, q.st.st_ino);
            if (fd < 0) {
                probleme.Hinzu(q.eintrag, SystemGrund(errno));
                continue;
            }
            ::close(fd);
        }
        const auto da = platz.constFind(q.eintrag);
        if (da == platz.cend()) {
            platz.insert(q.eintrag, plan.verzeichnis.size());
            plan.verzeichnis.push_back({SIZE_MAX, plan.neue.size(), {}});
        } else {
            plan.verzeichnis[*da] = {SIZE_MAX, plan.neue.size(), {}};
        }
        plan.neue.push_back(std::move(e));
    }
    // Further old entries of a replaced name.
    std::vector<bool> weg;
    for (qsizetype i = 0; i < alteNamen.size(); ++i) {
        const std::size_t erster = platz.value(alteNamen[i], SIZE_MAX);
        if (erster != std::size_t(i) && erster < std::size_t(alteNamen.size()) &&
            plan.verzeichnis[erster].alt == SIZE_MAX) {
            weg.resize(std::size_t(alteNamen.size()), false);
            weg[std::size_t(i)] = true;
        }
    }
    if (!weg.empty())
        std::erase_if(plan.verzeichnis,
                      [&weg](const Platz& p) { return p.alt != SIZE_MAX && weg[p.alt]; });
}

// The add itself. `pfade`, when given, names what is added (full paths, each
// stored under its own name) in place of `quellOrdner` and `angabe`.
bool PackenMit(const QString& quellOrdner, const QString& angabe, const QStringList* pfade,
               const QString& archivPfad, const QString& optionen, Rahmen& rahmen, bool neu) {
    Probleme probleme;
    const QString einleitungFehler =
        QStringLiteral("Beim Hinzufügen zu „%1“ sind nicht alle Dateien aufgenommen worden:")
            .arg(archivPfad);
    const QString unveraendert =
        QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad);
    auto ablehnen = [&](const QString& grund) {
        probleme.Allgemein(grund);
        probleme.Melden(unveraendert);
        return false;
    };

    QString basis = quellOrdner.isEmpty() ? QStringLiteral(".") : quellOrdner;
    while (basis.size() > 1 && basis.endsWith(u'/'))
        basis.chop(1);
    const bool rekursiv =
        optionen.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("-r"), Qt::CaseInsensitive);

    // The archive: new, empty (0 bytes: made fresh), or a readable ZIP
    // archive. Reached through a link, the file it points to is the one
    // replaced, and the link stays. An archive made new replaces what is
    // at its path, a link included. What earlier adds to it left behind
    // when they were killed goes first.
    const QByteArray archivName =
        neu ? QFile::encodeName(archivPfad) : ArchivZiel(QFile::encodeName(archivPfad));
    AenderungsSperre sperre; // held to the end of the add
    switch (sperre.Nehmen(archivName, rahmen)) {
    case AenderungsSperre::Ergebnis::Gesperrt:
    case AenderungsSperre::Ergebnis::KeineDatei:
        break;
    case AenderungsSperre::Ergebnis::Abgebrochen:
        return false;
    case AenderungsSperre::Ergebnis::Fehler:
        return ablehnen(SystemGrund(errno));
    }
    VerwaisteEntfernen(archivName);
    struct stat archivSt {};
    const bool archivDa = !neu && ::stat(archivName.constData(), &archivSt) == 0;
    AltesArchiv alt;
    QStringList alteNamen;
    if (archivDa) {
        if (!S_ISREG(archivSt.st_mode))
            return ablehnen(QStringLiteral("Das Ziel ist keine Datei."));
        if (const QString grund = BesitzHindernis(archivSt); !grund.isEmpty())
            return ablehnen(grund);
        const VerzeichnisErgebnis verzeichnis =
            alt.Lesen(archivName, [&](const ZentralEintrag& e) { alteNamen.append(e.name); });
        if (!verzeichnis.ok())
            return ablehnen(
                QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv und bleibt, wie sie ist."));
        // Other readers could see other entries than the ones listed.
        if (verzeichnis.zweiVerzeichnisse)
            return ablehnen(VerzeichnisGrund(verzeichnis));
        if (const QString grund = alt.Hindernis(); !grund.isEmpty())
            return ablehnen(grund);
    }

    Sammler sammler(basis, archivSt, archivDa, probleme);
    if (pfade) {
        for (const QString& pfad : *pfade) {
            const qsizetype schnitt = pfad.lastIndexOf(u'/');
            sammler.Benannt(schnitt == 0 ? QString() : pfad.left(schnitt), pfad.mid(schnitt + 1));
        }
    } else if (!sammler.Angabe(angabe, rekursiv)) {
        probleme.Melden(unveraendert);
        return false;
    }

    // A new archive gets the mode a new file of this user gets.
    Schreibplan plan;
    plan.ersetzen = neu;
    plan.alt = archivDa ? &alt : nullptr;
    plan.modus = archivDa ? std::uint32_t(archivSt.st_mode & 07777) : 0666 & ~NeueDatei::Umaske();
    // An archive whose first entry is "mimetype" (EPUB, ODF) keeps a new
    // one in front.
    Planen(sammler.quellen, alteNamen,
           archivDa && alteNamen.value(0) == QLatin1String("mimetype") && alt.ErsterVorn(), plan,
           probleme);
    int fehler = 0;
    QString eintrag;
    switch (ArchivSchreiben(archivName, plan, rahmen, &fehler, &eintrag)) {
    case Geschrieben::Erledigt:
        probleme.Melden(einleitungFehler);
        return probleme.leer();
    case Geschrieben::Abgebrochen:
        return false;
    case Geschrieben::Fehlgeschlagen:
        break;
    }
    if (fehler == QuelleGeschrumpft)
        return ablehnen(Gruende::QuelleVeraendert(eintrag));
    return ablehnen(SystemGrund(fehler));
}

} // namespace

bool Packen(const QString& quellOrdner, const QString& angabe, const QString& archivPfad,
            const QString& optionen, Rahmen& rahmen, bool neu) {
    return PackenMit(quellOrdner, angabe, nullptr, archivPfad, optionen, rahmen, neu);
}

bool PackenPfade(const QStringList& pfade, const QString& archivPfad, Rahmen& rahmen, bool neu) {
    // Every path absolute and named; no two alike in name, as both would
    // become the same entry.
    Probleme probleme;
    QSet<QString> namen;
    for (const QString& pfad : pfade) {
        const qsizetype schnitt = pfad.lastIndexOf(u'/');
        const QString name = pfad.mid(schnitt + 1);
        if (!pfad.startsWith(u'/') || name.isEmpty() || name == QLatin1String(".") ||
            name == QLatin1String(".."))
            probleme.Hinzu(pfad, QStringLiteral("Kein vollständiger Pfad einer Datei oder eines "
                                                "Ordners."));
        else if (namen.contains(name))
            probleme.Hinzu(pfad, QStringLiteral("Der Name „%1“ kommt zweimal vor; im Archiv "
                                                "kann ihn nur ein Eintrag tragen.")
                                     .arg(name));
        namen.insert(name);
    }
    if (!probleme.leer()) {
        probleme.Melden(QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad));
        return false;
    }
    if (pfade.isEmpty())
        return true;
    return PackenMit(QString(), QString(), &pfade, archivPfad, QString(), rahmen, neu);
}
