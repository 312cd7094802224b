// The central directory reader over arbitrary bytes, and the mapping of
// every name it gives to a place below a target folder.

#include "tests/support/speicherquelle.h"
#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/lesen/verzeichnislesen.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const ArchivQuelle quelle = SpeicherQuelle(daten, groesse);
    std::uint64_t angekuendigt = 0, gesehen = 0;
    const VerzeichnisErgebnis ergebnis = ZentralverzeichnisLesen(
        quelle,
        [&](const ZentralEintrag& e) {
            ++gesehen;
            const EintragsPfad pfad = PfadFuerEintrag(e.name);
            // An accepted name never climbs and never names the root.
            if (pfad.gueltig()) {
                for (const QString& teil : pfad.teile)
                    if (teil.isEmpty() || teil == QLatin1String("..") ||
                        teil == QLatin1String(".") || teil.contains(u'/') || teil.contains(u'\\') ||
                        teil.contains(QChar(0)))
                        std::abort();
                LinkBleibtInnen(pfad.teile, e.name);
            }
        },
        [&](std::uint64_t anzahl, std::uint64_t verzeichnisGroesse) {
            angekuendigt = anzahl;
            // The announced directory fits in the file.
            if (verzeichnisGroesse > groesse)
                std::abort();
        });
    if (ergebnis.ok() && gesehen != angekuendigt && (gesehen & 0xFFFF) != angekuendigt)
        std::abort();
    return 0;
}
