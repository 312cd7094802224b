#pragma once

#include <QString>

// The German reasons an entry's extraction fails for, as the user reads
// them after the entry's name; one text for each fault, whatever the path
// or the method that found it.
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
    return QStringLiteral("Prüfsummenfehler (CRC): die Daten sind beschädigt.");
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
// An entry found by the scan of local headers whose data the file's end
// cuts off or that does not end as its header says.
inline QString EintragBeschaedigt() {
    return QStringLiteral("Der Eintrag ist abgeschnitten oder beschädigt; nicht entpackt.");
}
inline QString VerschluesselungUnbekannt() {
    return QStringLiteral("Die Verschlüsselungsmethode wird nicht unterstützt.");
}

} // namespace Gruende
