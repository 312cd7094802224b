/*
 * Turns error numbers, directory read outcomes, scan results and decoder faults into the German
 * reason texts declared in gruende.h. Each function builds its text from fixed phrases and the
 * values it is given, and nothing is kept between calls. The decoder texts differ in shape:
 * DeflateFehlerText yields only a lower-case fault phrase, while Bzip2FehlerText passes its phrase
 * through GrundBeschaedigt and returns a whole sentence. Counts go through Anzahl, so the noun
 * takes its singular or plural form.
 */
#include "zip/komponente/gruende.h"

#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/methoden/dekodierer.h"

#include <cerrno>
#include <cstring>

// Maps the errno values listed below to a German sentence each; EMFILE and ENFILE share one text,
// as do EBUSY and ETXTBSY, and every other value falls to the numeric form in the default branch.
QString SystemGrund(int fehlernummer) {
    switch (fehlernummer) {
    case ENOSPC:
        return QStringLiteral("Der Datenträger ist voll.");
    case EDQUOT:
        return QStringLiteral("Das Speicherkontingent auf dem Datenträger ist erschöpft.");
    case EFBIG:
        return QStringLiteral("Die Datei wird zu groß für den Datenträger.");
    case EACCES:
        return QStringLiteral("Keine Berechtigung.");
    case EPERM:
        return QStringLiteral("Der Vorgang ist nicht erlaubt.");
    case ENOENT:
        return QStringLiteral("Die Datei wurde nicht gefunden.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang für dieses Dateisystem.");
    case ELOOP:
        return QStringLiteral("Ein Ordner im Pfad ist eine symbolische Verknüpfung.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Am Ziel steht ein Ordner gleichen Namens.");
    case EEXIST:
        return QStringLiteral("Am Ziel steht schon etwas gleichen Namens.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele offene Dateien.");
    case ENOMEM:
        return QStringLiteral("Nicht genug Arbeitsspeicher.");
    case EILSEQ:
        return QStringLiteral("Der Name enthält Zeichen, die dieses Dateisystem nicht zulässt.");
    case EINVAL:
        return QStringLiteral("Das Dateisystem lässt diesen Namen oder Vorgang nicht zu.");
    case EMLINK:
        return QStringLiteral("Der Ordner hat schon die größte mögliche Zahl an Einträgen.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei ist gerade in Benutzung.");
    case EXDEV:
        return QStringLiteral("Der Vorgang geht nicht über Datenträgergrenzen hinweg.");
    case ESTALE:
        return QStringLiteral(
            "Die Datei ist nicht mehr dieselbe (inzwischen ersetzt oder verschwunden).");
    case ECANCELED:
        return QStringLiteral("Der Vorgang wurde abgebrochen.");
    // strerrorname_np gives the symbolic name of a known error number or null for an unknown one,
    // so the text is either "Systemfehler <number> (<name>)." or just "Systemfehler <number>.".
    default: {
        // The rest by number and symbolic name, never by the C library's
        // English description.
        const char* name = ::strerrorname_np(fehlernummer);
        return name ? QStringLiteral("Systemfehler %1 (%2).")
                          .arg(fehlernummer)
                          .arg(QLatin1String(name))
                    : QStringLiteral("Systemfehler %1.").arg(fehlernummer);
    }
    }
}

namespace {
// Prefix shared by the two directory statuses that point to a cut-off or broken archive; the
// concrete cause is appended after the colon.
const QString Unvollstaendig = QStringLiteral("Das Archiv ist unvollständig oder beschädigt: ");
} // namespace

namespace {

// "Bis dahin wurden 3 Einträge gefunden": how many entries a scan found
// before it ended.
QString BisDahinGefunden(std::uint64_t anzahl) {
    // Zero gets a sentence of its own; otherwise the verb follows the count, so 1 gives "Bis dahin
    // wurde 1 Eintrag gefunden." and 3 gives "Bis dahin wurden 3 Einträge gefunden.".
    if (anzahl == 0)
        return QStringLiteral("Bis dahin wurden keine Einträge gefunden.");
    return QStringLiteral("Bis dahin %1 %2 gefunden.")
        .arg(anzahl == 1 ? QStringLiteral("wurde") : QStringLiteral("wurden"),
             Anzahl(anzahl, QStringLiteral("Eintrag"), QStringLiteral("Einträge")));
}

} // namespace

// The two-argument arg fills %1 and %2 in one pass, so a placeholder-like sequence inside the file
// name is not substituted again.
QString Gruende::SucheAbgebrochen(const QString& datei, std::uint64_t anzahl) {
    return QStringLiteral("Die Suche nach Einträgen in „%1“ wurde abgebrochen. %2")
        .arg(datei, BisDahinGefunden(anzahl));
}

// The count sentence from BisDahinGefunden sits between the cause and the closing note that the
// file's further entries stay hidden.
QString Gruende::SucheZuAufwendig(const QString& datei, std::uint64_t anzahl) {
    return QStringLiteral("Die Suche nach Einträgen in „%1“ wurde vor dem Ende der Datei beendet: "
                          "Die Datei verlangt zu viel Rechenarbeit (sehr stark komprimierte oder "
                          "beschädigte Daten). %2 Weitere Einträge der Datei werden nicht "
                          "gezeigt.")
        .arg(datei, BisDahinGefunden(anzahl));
}

// Gelesen yields an empty string, which the header defines as no reason; KeinZip and Beschaedigt
// take the Unvollstaendig prefix, while Unlesbar and Mehrteilig stand without it.
QString VerzeichnisGrund(VerzeichnisStatus status) {
    switch (status) {
    case VerzeichnisStatus::Gelesen:
        return {};
    case VerzeichnisStatus::KeinZip:
        return Unvollstaendig + QStringLiteral("Das Inhaltsverzeichnis am Ende der Datei fehlt.");
    case VerzeichnisStatus::Beschaedigt:
        return Unvollstaendig + QStringLiteral("Das Inhaltsverzeichnis ist fehlerhaft.");
    case VerzeichnisStatus::Unlesbar:
        return QStringLiteral("Die Datei kann nicht gelesen werden.");
    case VerzeichnisStatus::Mehrteilig:
        return Gruende::Mehrteilig();
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it then reads as no reason.
    return {};
}

QString VerzeichnisGrund(const VerzeichnisErgebnis& ergebnis) {
    // A failed status takes precedence, so two disagreeing directories are reported only for an
    // archive whose directory was read.
    if (ergebnis.status != VerzeichnisStatus::Gelesen)
        return VerzeichnisGrund(ergebnis.status);
    if (ergebnis.zweiVerzeichnisse)
        return QStringLiteral("Das Archiv enthält zwei verschiedene Inhaltsverzeichnisse; andere "
                              "Programme zeigen darin andere Einträge als Quarnel (beschädigt "
                              "oder manipuliert).");
    return {};
}

// One heading line naming the archive, then one line per pair with its name and both entry
// numbers, then the closing note; an empty list still yields heading and note.
QString GleicheNamenText(const QString& archiv, const std::vector<GleicherName>& paare) {
    QString text = QStringLiteral("Im Archiv „%1“ tragen verschiedene Einträge nach dem Lesen "
                                  "ihrer Namen denselben Namen:\n")
                       .arg(archiv);
    for (const GleicherName& p : paare)
        text += QStringLiteral("\n„%1“: Eintrag Nr. %2 und Eintrag Nr. %3")
                    .arg(p.name)
                    .arg(p.erster)
                    .arg(p.zweiter);
    text += QStringLiteral("\n\nBeim Entpacken trifft der spätere Eintrag auf die Datei des "
                           "früheren.");
    return text;
}

QString GrundAbgeschnitten(const QString& methode) {
    return QStringLiteral("Die %1-Daten enden vorzeitig (das Archiv ist abgeschnitten oder "
                          "beschädigt).")
        .arg(methode);
}

// An empty `was` drops the colon, so GrundBeschaedigt("BZip2") gives "Die BZip2-Daten sind
// beschädigt.".
QString GrundBeschaedigt(const QString& methode, const QString& was) {
    if (was.isEmpty())
        return QStringLiteral("Die %1-Daten sind beschädigt.").arg(methode);
    return QStringLiteral("Die %1-Daten sind beschädigt: %2.").arg(methode, was);
}

QString GrundZuVielSpeicher(const QString& methode, std::uint64_t verlangt, std::uint64_t grenze) {
    // Both sizes round up to whole MiB: 1 byte shows as 1, exactly 1048576 bytes as 1, and 1048577
    // bytes as 2.
    const auto mib = [](std::uint64_t b) { return QString::number((b + (1 << 20) - 1) >> 20); };
    return QStringLiteral("Die %1-Daten verlangen %2 MiB Speicher zum Entpacken, erlaubt sind "
                          "höchstens %3 MiB; nicht entpackt.")
        .arg(methode, mib(verlangt), mib(grenze));
}

QString GrundUeberBudget(const QString& methode, std::uint64_t bedarf, std::uint64_t budget) {
    // The need rounds up, but the budget is shifted down and so rounds down: a need of 1048577
    // bytes against a budget of 1572864 bytes reads "2 MiB" against "1 MiB".
    const auto mib = [](std::uint64_t b) { return QString::number((b + (1 << 20) - 1) >> 20); };
    return QStringLiteral("Die %1-Daten brauchen %2 MiB Speicher zum Entpacken, mehr als die "
                          "%3 MiB, die allen Entpackvorgängen zusammen zur Verfügung stehen; "
                          "nicht entpackt.")
        .arg(methode, mib(bedarf), QString::number(budget >> 20));
}

QString GrundKeinSpeicher() {
    return QStringLiteral("Nicht genug Arbeitsspeicher zum Entpacken.");
}

// Returns a bare phrase rather than a sentence, unlike Bzip2FehlerText.
QString DeflateFehlerText(DeflateFehler fehler) {
    switch (fehler) {
    case DeflateFehler::Blocktyp:
        return QStringLiteral("ungültiger Blocktyp");
    case DeflateFehler::GespeicherteLaenge:
        return QStringLiteral("die Länge eines ungepackten Blocks ist widersprüchlich");
    case DeflateFehler::Tabelle:
        return QStringLiteral("ungültige Code-Tabelle");
    case DeflateFehler::Abstand:
        return QStringLiteral("ein Verweis zeigt vor den Anfang der Daten");
    // Code shares the text after the switch, which also covers any value outside the enumerators.
    case DeflateFehler::Code:
        break;
    }
    return QStringLiteral("ungültiger Code");
}

QString Bzip2FehlerText(Bzip2Fehler fehler) {
    const QString name = QStringLiteral("BZip2");
    switch (fehler) {
    case Bzip2Fehler::Kennung:
        return GrundBeschaedigt(name, QStringLiteral("keine BZip2-Kennung am Anfang"));
    case Bzip2Fehler::Blockkennung:
        return GrundBeschaedigt(name, QStringLiteral("unbekannte Kennung eines Blocks"));
    // The only case not framed as damage: these blocks are named as unsupported rather than
    // broken.
    case Bzip2Fehler::Zufall:
        return QStringLiteral("Die BZip2-Daten verwenden zufällig veränderte Blöcke (bzip2 0.9.0), "
                              "die nicht unterstützt werden.");
    case Bzip2Fehler::Kopf:
        return GrundBeschaedigt(name, QStringLiteral("ungültiger Kopf eines Blocks"));
    case Bzip2Fehler::Tabelle:
        return GrundBeschaedigt(name, QStringLiteral("ungültige Code-Tabelle"));
    case Bzip2Fehler::Code:
        return GrundBeschaedigt(name, QStringLiteral("ungültiger Code"));
    case Bzip2Fehler::Inhalt:
        return GrundBeschaedigt(name, QStringLiteral("ein Block ist widersprüchlich"));
    case Bzip2Fehler::BlockPruefsumme:
        return GrundBeschaedigt(name, QStringLiteral("die Prüfsumme eines Blocks stimmt nicht"));
    case Bzip2Fehler::StromPruefsumme:
        return GrundBeschaedigt(name, QStringLiteral("die Prüfsumme des Datenstroms stimmt nicht"));
    // ZuLang reaches the final return, as does any value outside the enumerators.
    case Bzip2Fehler::ZuLang:
        break;
    }
    return GrundBeschaedigt(name, QStringLiteral("ein Block ist länger als erlaubt"));
}
