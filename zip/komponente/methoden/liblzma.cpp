#include "zip/komponente/methoden/liblzma.h"

Dekodierer::Stand LiblzmaDekodierer::Strom(const QString& name, const unsigned char* ein,
                                           std::size_t einLaenge, std::size_t& verbraucht,
                                           unsigned char* aus, std::size_t platz,
                                           std::size_t& erzeugt, bool letzteEingabe) {
    while (erzeugt < platz) {
        strom_.next_in = ein + verbraucht;
        strom_.avail_in = einLaenge - verbraucht;
        strom_.next_out = aus + erzeugt;
        strom_.avail_out = platz - erzeugt;
        const lzma_ret r = lzma_code(&strom_, letzteEingabe ? LZMA_FINISH : LZMA_RUN);
        const std::size_t genommen = (einLaenge - verbraucht) - strom_.avail_in;
        const std::size_t geschrieben = (platz - erzeugt) - strom_.avail_out;
        verbraucht += genommen;
        erzeugt += geschrieben;
        switch (r) {
        case LZMA_STREAM_END:
            stand_ = Stand::Ende;
            return stand_;
        case LZMA_OK:
            break;
        case LZMA_BUF_ERROR: // no progress: with the whole input given, it is cut short
            if (letzteEingabe)
                return Fehler(GrundAbgeschnitten(name));
            break;
        case LZMA_MEM_ERROR:
            return Fehler(GrundKeinSpeicher());
        case LZMA_MEMLIMIT_ERROR:
            if (!GrenzeAnheben())
                return stand_;
            continue; // the same place again, now with room
        default:
            return Fehler(Fehlergrund(r));
        }
        if (verbraucht == einLaenge && erzeugt < platz) {
            if (!letzteEingabe)
                return Stand::Weiter;
            // Everything is given: liblzma may still drain what it holds;
            // a call that gives nothing more means the stream is cut short.
            if (genommen == 0 && geschrieben == 0)
                return Fehler(GrundAbgeschnitten(name));
        } else if (genommen == 0 && geschrieben == 0 && erzeugt < platz) {
            return Fehler(Fehlergrund(LZMA_DATA_ERROR)); // neither input nor room is missing
        }
    }
    return Stand::Weiter;
}
