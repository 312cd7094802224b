#include "zip/komponente/schreiben/aendern.h"

#include "common/fragen.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/schreiben/aenderungssperre.h"
#include "zip/komponente/schreiben/archivschreiber.h"
#include "zip/komponente/schreiben/eigenschaften.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/schreiben/sammler.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The archive a change starts from, read and checked: a regular file whose
// folder can take the new file, readable, with one directory whose offsets
// say where its entries lie. Each entry's name, as the listing reads it,
// goes to `proName` in directory order with the entry's index; the names
// are not kept, so that a change of an archive of a million entries does
// not hold them all.
struct Ausgang {
    QByteArray name; // the file written, a link followed
    struct stat st {};
    AenderungsSperre sperre; // held to the end of the change
    AltesArchiv alt;
    QString grund;            // why it is not changed; empty when it can be
    bool abgebrochen = false; // stopped while waiting for another change

    Ausgang(const QString& archivPfad, Rahmen& rahmen,
            const std::function<void(std::size_t, const QString&)>& proName) {
        name = ArchivZiel(QFile::encodeName(archivPfad));
        switch (sperre.Nehmen(name, rahmen)) {
        case AenderungsSperre::Ergebnis::Gesperrt:
        case AenderungsSperre::Ergebnis::KeineDatei:
            break;
        case AenderungsSperre::Ergebnis::Abgebrochen:
            abgebrochen = true;
            return;
        case AenderungsSperre::Ergebnis::Fehler:
            grund = SystemGrund(errno);
            return;
        }
        VerwaisteEntfernen(name);
        if (::stat(name.constData(), &st) != 0) {
            grund = SystemGrund(errno);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            grund = QStringLiteral("Das Ziel ist keine Datei.");
            return;
        }
        // The new file is made in the archive's folder and renamed over it:
        // the folder must be writable, and the archive itself, so that a
        // write-protected archive stays protected. Without any write bit a
        // file or folder counts as protected even for the superuser.
        const QByteArray ordner = QFile::encodeName(QFileInfo(QFile::decodeName(name)).path());
        struct stat ordnerSt {};
        if (::access(name.constData(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
            grund = QStringLiteral("Die Archivdatei ist schreibgeschützt.");
            return;
        }
        if (::access(ordner.constData(), W_OK) != 0 || ::stat(ordner.constData(), &ordnerSt) != 0 ||
            (ordnerSt.st_mode & 0222) == 0) {
            grund = QStringLiteral("Der Ordner des Archivs ist schreibgeschützt.");
            return;
        }
        if (grund = BesitzHindernis(st); !grund.isEmpty())
            return;
        std::size_t i = 0;
        const VerzeichnisErgebnis vz =
            alt.Lesen(name, [&](const ZentralEintrag& e) { proName(i++, e.name); });
        if (!vz.ok() || alt.leer()) {
            grund = QStringLiteral("Die Datei ist kein lesbares ZIP-Archiv.");
            return;
        }
        if (vz.zweiVerzeichnisse) {
            grund = VerzeichnisGrund(vz);
            return;
        }
        grund = alt.Hindernis();
    }
};

QString OhneSchraegstrich(const QString& name) {
    return name.endsWith(u'/') ? name.chopped(1) : name;
}

// Why the new names would make a file and a folder share a name with the
// entries that stay (`bleibt`): a file where a folder of that name (its
// entry or names below it) stays, a folder or a name below a file that
// stays. Readers then extract only one of the two, or fail. Empty when
// none would.
QString NamensKonflikt(const QStringList& neueNamen, const QSet<QString>& bleibt) {
    QStringList sortiert(bleibt.cbegin(), bleibt.cend());
    sortiert.sort();
    const auto darunter = [&sortiert](const QString& ordner) {
        const auto it = std::lower_bound(sortiert.cbegin(), sortiert.cend(), ordner);
        return it != sortiert.cend() && it->startsWith(ordner);
    };
    for (const QString& name : neueNamen) {
        const QString stamm = OhneSchraegstrich(name);
        if (!name.endsWith(u'/') && darunter(stamm + u'/'))
            return Gruende::DateiVerdecktOrdner(stamm);
        if (name.endsWith(u'/') && bleibt.contains(stamm))
            return Gruende::OrdnerVerdecktDatei(stamm);
        for (qsizetype schnitt = stamm.indexOf(u'/'); schnitt > 0;
             schnitt = stamm.indexOf(u'/', schnitt + 1))
            if (bleibt.contains(stamm.left(schnitt)))
                return Gruende::OrdnerVerdecktDatei(stamm.left(schnitt));
    }
    return {};
}

void Ablehnen(const QString& archivPfad, const QString& grund) {
    Probleme probleme;
    probleme.Allgemein(grund);
    probleme.Melden(QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad));
}

// Whether the change can go on with the archive `aus` took: false when it
// was stopped while waiting for another change, or refused (said here).
bool Bereit(const Ausgang& aus, const QString& archivPfad) {
    if (aus.abgebrochen)
        return false;
    if (!aus.grund.isEmpty()) {
        Ablehnen(archivPfad, aus.grund);
        return false;
    }
    return true;
}

bool Schreiben(const QString& archivPfad, Ausgang& aus, Schreibplan& plan, Rahmen& rahmen) {
    plan.alt = &aus.alt;
    plan.modus = std::uint32_t(aus.st.st_mode & 07777);
    plan.leerBehalten = true;
    int fehler = 0;
    switch (ArchivSchreiben(aus.name, plan, rahmen, &fehler)) {
    case Geschrieben::Erledigt:
        return true;
    case Geschrieben::Abgebrochen:
        return false;
    case Geschrieben::Fehlgeschlagen:
        break;
    }
    Ablehnen(archivPfad, SystemGrund(fehler));
    return false;
}

} // namespace

Getroffen::Getroffen(const QStringList& gewaehlt) : genau_(gewaehlt.cbegin(), gewaehlt.cend()) {
    for (const QString& g : gewaehlt)
        if (g.endsWith(u'/'))
            ordner_.append(g);
}

bool Getroffen::operator()(const QString& name) const {
    if (genau_.contains(name))
        return true;
    if (ordner_.isEmpty())
        return false;
    // "ab\y.txt" lies in the folder "ab/" as extraction sees it.
    const QString pfad = QString(name).replace(u'\\', u'/');
    for (const QString& o : ordner_)
        if (pfad.startsWith(o))
            return true;
    return false;
}

std::vector<bool> MitInhalt(const QStringList& namen, const QStringList& gewaehlt) {
    const Getroffen getroffen(gewaehlt);
    std::vector<bool> mit(std::size_t(namen.size()), false);
    for (qsizetype i = 0; i < namen.size(); ++i)
        mit[std::size_t(i)] = getroffen(namen[i]);
    return mit;
}

bool Loeschen(const QString& archivPfad, const QStringList& gewaehlt, Rahmen& rahmen) {
    const Getroffen weg(gewaehlt);
    Schreibplan plan;
    Ausgang aus(archivPfad, rahmen, [&](std::size_t i, const QString& name) {
        if (!weg(name))
            plan.verzeichnis.push_back({i, SIZE_MAX, {}});
    });
    if (!Bereit(aus, archivPfad))
        return false;
    if (plan.verzeichnis.size() == aus.alt.anzahl()) {
        Ablehnen(archivPfad, QStringLiteral("Keiner der gewählten Einträge ist im Archiv."));
        return false;
    }
    return Schreiben(archivPfad, aus, plan, rahmen);
}

bool Umbenennen(const QString& archivPfad, const QString& alt, const QString& neu, Rahmen& rahmen) {
    // A folder keeps its closing "/" when the user leaves it out; a file
    // entry's name cannot end in one.
    const bool ordner = alt.endsWith(u'/');
    QString ziel = neu;
    if (ordner && !ziel.isEmpty() && !ziel.endsWith(u'/'))
        ziel += u'/';
    if (!ordner && ziel.endsWith(u'/')) {
        Ablehnen(archivPfad, QStringLiteral("Der Name einer Datei kann nicht auf „/“ enden."));
        return false;
    }
    if (const QString grund = NameFehler(ziel); !grund.isEmpty()) {
        Ablehnen(archivPfad, grund);
        return false;
    }
    // The entries that move, with their new names; of the others only
    // those that can clash: names that begin like the new ones (the same
    // name, a folder's contents) and names of the folders the new name
    // lies in.
    const Getroffen mit({alt});
    const QString stamm = OhneSchraegstrich(ziel);
    Schreibplan plan;
    QStringList neueNamen;
    QSet<QString> bleibt;
    Ausgang aus(archivPfad, rahmen, [&](std::size_t i, const QString& name) {
        Platz p{i, SIZE_MAX, {}};
        if (mit(name)) {
            // The part below the folder keeps its place with "/" between
            // its levels, as extraction reads a stored "\".
            const QString neuerName = ziel + name.mid(alt.size()).replace(u'\\', u'/');
            // The same name, byte for byte: nothing to write for it.
            if (neuerName != name)
                p.name = neuerName.toUtf8();
            neueNamen.append(neuerName);
        } else if (name.startsWith(stamm) || stamm.startsWith(OhneSchraegstrich(name) + u'/')) {
            bleibt.insert(name);
        }
        plan.verzeichnis.push_back(std::move(p));
    });
    if (!Bereit(aus, archivPfad))
        return false;
    if (neueNamen.isEmpty()) {
        Ablehnen(archivPfad, QStringLiteral("Der Eintrag „%1“ ist nicht im Archiv.").arg(alt));
        return false;
    }
    QSet<QString> vergeben;
    for (const QString& name : neueNamen) {
        if (const QString grund = NameFehler(name); !grund.isEmpty()) {
            Ablehnen(archivPfad, QStringLiteral("„%1“: %2").arg(name, grund));
            return false;
        }
        if (bleibt.contains(name) || vergeben.contains(name)) {
            Ablehnen(archivPfad,
                     QStringLiteral("Im Archiv gibt es schon einen Eintrag „%1“.").arg(name));
            return false;
        }
        vergeben.insert(name);
    }
    if (const QString grund = NamensKonflikt(neueNamen, bleibt); !grund.isEmpty()) {
        Ablehnen(archivPfad, grund);
        return false;
    }
    return Schreiben(archivPfad, aus, plan, rahmen);
}

bool Ersetzen(const QString& archivPfad, const QString& eintrag, const QString& datei,
              Rahmen& rahmen) {
    // The entry's method, encryption and mode, from a first look at the
    // directory; the write below reads it once more, as every change does.
    std::optional<ZentralEintrag> alt;
    {
        AltesArchiv blick;
        blick.Lesen(ArchivZiel(QFile::encodeName(archivPfad)), [&](const ZentralEintrag& e) {
            if (!alt && e.name == eintrag)
                alt = e;
        });
    }
    std::size_t stelle = SIZE_MAX;
    Schreibplan plan;
    Ausgang aus(archivPfad, rahmen, [&](std::size_t i, const QString& name) {
        if (stelle == SIZE_MAX && name == eintrag)
            stelle = i;
        plan.verzeichnis.push_back({i, SIZE_MAX, {}});
    });
    if (!Bereit(aus, archivPfad))
        return false;
    if (stelle == SIZE_MAX || !alt) {
        Ablehnen(archivPfad, QStringLiteral("Der Eintrag „%1“ ist nicht im Archiv.").arg(eintrag));
        return false;
    }
    if (alt->verschluesselt() && rahmen.kennwort.isEmpty()) {
        // The password it was read with is not kept; the user gives it.
        const std::optional<QString> kennwort = Fragen::Aktuell().Eingabe(
            QStringLiteral("Kennwort für den verschlüsselten Eintrag „%1“:").arg(eintrag),
            QStringLiteral("Kennwort"), QString(), true);
        if (!kennwort || kennwort->isEmpty())
            return false; // cancelled: nothing changed
        rahmen.kennwort = kennwort->toUtf8();
    }
    if (!alt->verschluesselt())
        rahmen.kennwort.clear(); // only what was encrypted is encrypted again
    NeuerEintrag neu;
    neu.eintrag = eintrag;
    neu.pfad = datei;
    const int gelesen = ::stat(QFile::encodeName(datei).constData(), &neu.st) == 0 ? 0 : errno;
    if (gelesen || !S_ISREG(neu.st.st_mode)) {
        Ablehnen(archivPfad,
                 QStringLiteral("„%1“: %2")
                     .arg(datei, gelesen ? SystemGrund(gelesen) : QStringLiteral("Keine Datei.")));
        return false;
    }
    // The entry keeps the permissions it had, not those of the copy.
    if (const std::uint32_t modus = alt->unixModus() & 0777)
        neu.st.st_mode = S_IFREG | modus;
    neu.gespeichert = alt->datenMethode() == 0;
    plan.verzeichnis[stelle] = {SIZE_MAX, 0, {}};
    plan.neue.push_back(std::move(neu));
    return Schreiben(archivPfad, aus, plan, rahmen);
}
