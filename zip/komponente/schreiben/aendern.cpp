#include "zip/komponente/schreiben/aendern.h"

#include "common/fragen.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/schreiben/archivschreiber.h"
#include "zip/komponente/schreiben/neuesarchiv.h"
#include "zip/komponente/schreiben/sammler.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The archive a change starts from, read and checked: a regular file whose
// folder can take the new file, readable, with one directory whose offsets
// say where its entries lie.
struct Ausgang {
    QByteArray name; // the file written, a link followed
    struct stat st {};
    AltesArchiv alt;
    QStringList namen; // as the listing reads them, in directory order
    QString grund;     // why it is not changed; empty when it can be

    explicit Ausgang(const QString& archivPfad) {
        name = ArchivZiel(QFile::encodeName(archivPfad));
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
        const VerzeichnisErgebnis vz =
            alt.Lesen(name, [this](const ZentralEintrag& e) { namen.append(e.name); });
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

void Ablehnen(const QString& archivPfad, const QString& grund) {
    Probleme probleme;
    probleme.Allgemein(grund);
    probleme.Melden(QStringLiteral("Das Archiv „%1“ wurde nicht verändert:").arg(archivPfad));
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

std::vector<bool> MitInhalt(const QStringList& namen, const QStringList& gewaehlt) {
    const QSet<QString> genau(gewaehlt.cbegin(), gewaehlt.cend());
    QStringList ordner;
    for (const QString& g : gewaehlt)
        if (g.endsWith(u'/'))
            ordner.append(g);
    std::vector<bool> getroffen(std::size_t(namen.size()), false);
    for (qsizetype i = 0; i < namen.size(); ++i) {
        bool drin = genau.contains(namen[i]);
        for (qsizetype k = 0; !drin && k < ordner.size(); ++k)
            drin = namen[i].startsWith(ordner[k]);
        getroffen[std::size_t(i)] = drin;
    }
    return getroffen;
}

bool Loeschen(const QString& archivPfad, const QStringList& gewaehlt, Rahmen& rahmen) {
    Ausgang aus(archivPfad);
    if (!aus.grund.isEmpty()) {
        Ablehnen(archivPfad, aus.grund);
        return false;
    }
    const std::vector<bool> weg = MitInhalt(aus.namen, gewaehlt);
    Schreibplan plan;
    for (std::size_t i = 0; i < weg.size(); ++i)
        if (!weg[i])
            plan.verzeichnis.push_back({i, SIZE_MAX, {}});
    if (plan.verzeichnis.size() == weg.size()) {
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
    Ausgang aus(archivPfad);
    if (!aus.grund.isEmpty()) {
        Ablehnen(archivPfad, aus.grund);
        return false;
    }
    const std::vector<bool> mit = MitInhalt(aus.namen, {alt});
    Schreibplan plan;
    QSet<QString> bleibt, neueNamen;
    for (std::size_t i = 0; i < mit.size(); ++i)
        if (!mit[i])
            bleibt.insert(aus.namen[qsizetype(i)]);
    bool gefunden = false;
    for (std::size_t i = 0; i < mit.size(); ++i) {
        Platz p{i, SIZE_MAX, {}};
        if (mit[i]) {
            gefunden = true;
            const QString name = ziel + aus.namen[qsizetype(i)].mid(alt.size());
            if (const QString grund = NameFehler(name); !grund.isEmpty()) {
                Ablehnen(archivPfad, QStringLiteral("„%1“: %2").arg(name, grund));
                return false;
            }
            if (bleibt.contains(name) || neueNamen.contains(name)) {
                Ablehnen(archivPfad,
                         QStringLiteral("Im Archiv gibt es schon einen Eintrag „%1“.").arg(name));
                return false;
            }
            neueNamen.insert(name);
            p.name = name.toUtf8();
            // The same name, byte for byte: nothing to write for it.
            if (name == aus.namen[qsizetype(i)])
                p.name.clear();
        }
        plan.verzeichnis.push_back(p);
    }
    if (!gefunden) {
        Ablehnen(archivPfad, QStringLiteral("Der Eintrag „%1“ ist nicht im Archiv.").arg(alt));
        return false;
    }
    return Schreiben(archivPfad, aus, plan, rahmen);
}
