#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The German reasons the component gives, all in one place: why an entry
// could not be extracted, why a directory could not be read, why the
// system refused a step, and what a decoder found wrong. Each is read by
// the user after the entry's or the archive's name.

namespace Gruende {

inline QString KopfBeschaedigt() {
    return QStringLiteral("Das Archiv ist in sich widersprüchlich (beschädigt).");
}
inline QString HinterDemEnde() {
    return QStringLiteral(
        "Die Daten reichen über das Ende der Archivdatei hinaus (abgeschnitten oder beschädigt).");
}
inline QString Lesefehler() {
    return QStringLiteral("Das Archiv kann an dieser Stelle nicht gelesen werden.");
}
inline QString DatenZuKurz() {
    return QStringLiteral("Die Daten enden vor der angegebenen Größe (das Archiv ist beschädigt).");
}
inline QString DatenZuLang() {
    return QStringLiteral(
        "Der Eintrag liefert mehr Daten als angegeben (beschädigt oder manipuliert); abgebrochen.");
}
inline QString CrcFalsch() {
    return QStringLiteral("Prüfsummenfehler (CRC): Die Daten sind beschädigt.");
}
inline QString DatenBeschaedigt() {
    return QStringLiteral("Die komprimierten Daten sind beschädigt.");
}
// For encrypted entries every fault of the data says this: a wrong
// password that passed the short check looks just like damaged data.
inline QString KennwortOderDaten() {
    return QStringLiteral("Die Daten sind beschädigt oder das Kennwort ist falsch.");
}
// Several entries reading one block (the trick of non-recursive zip
// bombs), in the directory's offsets or through a local extra field.
inline QString Ueberlappt() {
    return QStringLiteral(
        "Die Daten überlappen sich mit einem anderen Eintrag (ZIP-Bombe?); nicht entpackt.");
}
// A change (delete, rename, add) of an archive whose entries overlap: bytes
// kept for one entry and dropped for the other would damage both.
inline QString UeberlapptAendern() {
    return QStringLiteral("Einträge des Archivs überlappen sich (beschädigt oder manipuliert, "
                          "ZIP-Bombe?); ein solches Archiv wird nicht verändert.");
}
// A rename would give a file the name of a folder that stays in the
// archive, or a folder (or a name's folder) the name of a file: readers
// then extract only one of the two, or fail.
inline QString DateiVerdecktOrdner(const QString& name) {
    return QStringLiteral("Im Archiv gibt es schon einen Ordner „%1“; eine Datei gleichen Namens "
                          "würde ihn verdecken.")
        .arg(name);
}
inline QString OrdnerVerdecktDatei(const QString& name) {
    return QStringLiteral("Im Archiv gibt es schon eine Datei „%1“; ein Ordner gleichen Namens "
                          "würde sie verdecken.")
        .arg(name);
}
// Why an archive is not changed: the new file that takes its place could
// not keep what the old one has.
inline QString HarteVerknuepfung(std::uint64_t namen) {
    return QStringLiteral("Die Archivdatei hat %1 Namen (harte Verknüpfungen); eine Änderung "
                          "würde sie voneinander trennen, und die anderen Namen behielten das "
                          "alte Archiv.")
        .arg(namen);
}
inline QString FremderBesitzer(const QString& besitzer) {
    return QStringLiteral("Die Archivdatei gehört „%1“; nach einer Änderung gehörte sie Ihnen, "
                          "und „%1“ verlöre sie. Nur der Besitzer (oder root) kann sie ändern.")
        .arg(besitzer);
}
inline QString FremdeGruppe(const QString& gruppe) {
    return QStringLiteral("Die Archivdatei gehört der Gruppe „%1“, in der Sie nicht sind; nach "
                          "einer Änderung gehörte sie einer anderen Gruppe.")
        .arg(gruppe);
}
// A file being added became shorter meanwhile (another program writes
// it): its bytes cannot be taken as one state.
inline QString QuelleVeraendert(const QString& eintrag) {
    return QStringLiteral("„%1“ wurde während des Hinzufügens verändert (die Datei ist kürzer "
                          "geworden). Bitte fügen Sie sie erneut hinzu, wenn sie fertig ist.")
        .arg(eintrag);
}
// Shown in the progress while a change of an archive waits for another
// change of the same archive to end.
inline QString WartetAufAenderung() {
    return QStringLiteral("Eine andere Änderung dieses Archivs läuft noch; es wird gewartet …");
}
// An entry found by the scan of local headers whose data the file's end
// cuts off or that does not end as its header says.
inline QString EintragBeschaedigt() {
    return QStringLiteral("Der Eintrag ist abgeschnitten oder beschädigt; nicht entpackt.");
}
inline QString VerschluesselungUnbekannt() {
    return QStringLiteral("Die Verschlüsselungsmethode wird nicht unterstützt.");
}

// The scan of local headers stopped at the most entries it keeps.
inline QString ZuVieleGefunden(std::uint64_t anzahl) {
    return QStringLiteral("Die Suche nach Einträgen wurde nach %1 gefundenen Einträgen beendet; "
                          "weitere Einträge der Datei werden nicht gezeigt.")
        .arg(anzahl);
}

// The user stopped the scan of local headers of the archive `datei`; the
// `anzahl` entries found until then are kept.
QString SucheAbgebrochen(const QString& datei, std::uint64_t anzahl);
// The scan of local headers ended at its bound on the work, before the
// file's end (streams that unpack without end, long stretches to search).
QString SucheZuAufwendig(const QString& datei, std::uint64_t anzahl);

inline QString Mehrteilig() {
    return QStringLiteral("Mehrteilige Archive werden nicht unterstützt.");
}

} // namespace Gruende

// A count with its noun in the form German takes for it: "1 Eintrag",
// "0 Einträge", "3 Einträge".
inline QString Anzahl(std::uint64_t n, const QString& einzahl, const QString& mehrzahl) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? einzahl : mehrzahl);
}

// Reason text for an errno value (disk full, no permission, ...).
QString SystemGrund(int fehlernummer);

enum class VerzeichnisStatus;
struct VerzeichnisErgebnis;
// Why a directory could not be listed, in German; empty once it was read.
QString VerzeichnisGrund(VerzeichnisStatus status);
// Why an archive whose reading gave `ergebnis` is not worked on: the
// status as above, or two directories that disagree. Empty when it was read
// and holds one directory.
QString VerzeichnisGrund(const VerzeichnisErgebnis& ergebnis);

struct GleicherName;
// Entries of `archiv` whose differently stored names read as the same text,
// each pair named by the entries' numbers.
QString GleicheNamenText(const QString& archiv, const std::vector<GleicherName>& paare);

// What the decoders report.
// The stream ends before its end mark: the entry is cut short.
QString GrundAbgeschnitten(const QString& methode);
// The data cannot be decoded; `was` names the fault where it is known.
QString GrundBeschaedigt(const QString& methode, const QString& was = QString());
// The stream asks for more memory than a decoder may take.
// `grenze`: the limit that applies to this method, named in the text.
QString GrundZuVielSpeicher(const QString& methode, std::uint64_t verlangt, std::uint64_t grenze);
// A stream that needs more memory than all decoders may hold together.
QString GrundUeberBudget(const QString& methode, std::uint64_t bedarf, std::uint64_t budget);
// The system refused the memory a decoder needs.
QString GrundKeinSpeicher();
// The faults of a deflate stream, named alike for Deflate and Deflate64.
enum class DeflateFehler { Blocktyp, GespeicherteLaenge, Tabelle, Code, Abstand };
QString DeflateFehlerText(DeflateFehler fehler);
// The faults of a BZip2 stream.
enum class Bzip2Fehler {
    Kennung,         // the stream does not start with "BZh1".."BZh9"
    Blockkennung,    // neither a block nor the end mark
    Zufall,          // a randomised block (bzip2 0.9.0): not read
    Kopf,            // the block's header: start pointer, symbol map, groups, selectors
    Tabelle,         // a code length out of 1..20
    Code,            // a bit pattern that is no code
    Inhalt,          // runs or symbols beyond the block size, start pointer past the block
    BlockPruefsumme, // the block's bytes do not give its check value
    StromPruefsumme, // the blocks' check values do not give the stream's
    ZuLang,          // a block longer than any block of its size can be
};
// The whole reason, "Die BZip2-Daten ...".
QString Bzip2FehlerText(Bzip2Fehler fehler);
