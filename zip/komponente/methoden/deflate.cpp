// Deflate (method 8) streamed through zlib's inflate on a raw stream. It
// serves the entries too large for the whole-buffer path; its window is
// zlib's 32 KiB.

#include "zip/komponente/methoden/methoden.h"

#include <zlib.h>

namespace {

const QString Name = QStringLiteral("Deflate");

// zlib's English message of a damaged stream as one of the named faults.
QString ZlibGrund(const char* meldung) {
    const QByteArray m(meldung ? meldung : "");
    DeflateFehler f = DeflateFehler::Code;
    if (m.contains("block type"))
        f = DeflateFehler::Blocktyp;
    else if (m.contains("stored block"))
        f = DeflateFehler::GespeicherteLaenge;
    else if (m.contains("too far back"))
        f = DeflateFehler::Abstand;
    else if (m.contains("set") || m.contains("repeat") || m.contains("too many") ||
             m.contains("end-of-block"))
        f = DeflateFehler::Tabelle;
    return GrundBeschaedigt(Name, DeflateFehlerText(f));
}

class Deflate final : public BibliothekDekodierer {
public:
    Deflate() {
        bereit_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
        if (!bereit_)
            Fehler(GrundKeinSpeicher());
    }
    ~Deflate() override {
        if (bereit_)
            inflateEnd(&z_);
    }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    z_stream z_{};
    bool bereit_ = false;
};

Dekodierer::Stand Deflate::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                      std::size_t& verbraucht, unsigned char* aus,
                                      std::size_t platz, std::size_t& erzeugt, bool letzteEingabe) {
    while (true) {
        const std::size_t vorher = verbraucht + erzeugt;
        const int r = Aufruf32(z_, ein, einLaenge, verbraucht, aus, platz, erzeugt,
                               [this] { return inflate(&z_, Z_NO_FLUSH); });
        switch (r) {
        case Z_STREAM_END:
            stand_ = Stand::Ende;
            return stand_;
        case Z_OK:
        case Z_BUF_ERROR: // no progress possible: input used up or output full
            break;
        case Z_MEM_ERROR:
            return Fehler(GrundKeinSpeicher());
        default:
            return Fehler(ZlibGrund(z_.msg));
        }
        if (erzeugt == platz)
            return Stand::Weiter;
        if (verbraucht == einLaenge)
            return letzteEingabe ? Fehler(GrundAbgeschnitten(Name)) : Stand::Weiter;
        if (verbraucht + erzeugt == vorher) // neither input nor room is missing
            return Fehler(GrundBeschaedigt(Name));
    }
}

} // namespace

std::unique_ptr<Dekodierer> DeflateDekodierer() {
    return std::make_unique<Deflate>();
}
