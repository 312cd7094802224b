// The scan of local headers over arbitrary bytes: every entry it delivers
// lies inside the file, the entries one after the other without overlap,
// and the count it reports is the count it delivered.

#include "tests/support/speicherquelle.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/lesen/lokalerkopf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const ArchivQuelle quelle = SpeicherQuelle(daten, groesse);
    std::uint64_t gesehen = 0, bisher = 0;
    const SuchErgebnis ergebnis = LokaleKoepfeLesen(quelle, [&](const ZentralEintrag& e) {
        ++gesehen;
        const std::uint64_t kopf = LokalerKopfLaenge + e.lokalerNamensLaenge;
        if (e.lokalerKopf < bisher || e.lokalerKopf > groesse || groesse - e.lokalerKopf < kopf)
            std::abort();
        if (!e.beschaedigt && e.komprimiert > groesse - e.lokalerKopf - kopf)
            std::abort();
        bisher = e.lokalerKopf + LokalerKopfLaenge + e.komprimiert;
    });
    if (ergebnis.anzahl != gesehen || ergebnis.beschaedigt > gesehen)
        std::abort();
    return 0;
}
