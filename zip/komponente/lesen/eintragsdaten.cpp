#include "zip/komponente/lesen/eintragsdaten.h"

#include "zip/komponente/format/zipformat.h"
#include "zip/komponente/gruende.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/methoden/fabrik.h"
#include "zip/komponente/methoden/speicherbudget.h"
#include "zip/komponente/system/kartenwache.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Deflate cannot expand data by more than about 1032:1; a declared size
// beyond that cannot come from the stored data.
constexpr std::uint64_t DeflateHoechstfaktor = 1032;
// Entries up to this size are read and inflated whole in memory with
// libdeflate; larger ones stream through a decoder in pieces, so that a
// worker holds at most twice this much whatever the entries' sizes.
constexpr std::uint64_t ImSpeicherHoechstens = std::uint64_t(8) << 20;
// Entries up to this compressed size are read with their local header in
// one call; the slack covers the usual local extra fields.
constexpr std::uint64_t ZusammenLesenBis = std::uint64_t(1) << 20;
constexpr std::uint64_t ExtraSpielraum = 256;
// Entries from this size are inflated from a mapping of the archive.
constexpr std::uint64_t AbbildenAb = std::uint64_t(4) << 20;
// The piece size of the streaming path, for input and for output.
constexpr std::size_t Stueck = std::size_t(256) << 10;

Lesestand Scheitern(QString* grund, const QString& text) {
    if (grund)
        *grund = text;
    return Lesestand::Fehler;
}

// The verdict over an entry's output once the decoder has ended: the same
// for every method and both paths. Empty when the entry is good.
QString Urteil(const ZentralEintrag& e, bool crcPruefen, std::uint64_t erzeugt, std::uint32_t crc) {
    if (erzeugt < e.unkomprimiert)
        return Gruende::DatenZuKurz();
    if (erzeugt > e.unkomprimiert)
        return Gruende::DatenZuLang();
    if (crcPruefen && crc != e.crc)
        return Gruende::CrcFalsch();
    return {};
}

} // namespace

QString EintragPruefen(const ZentralEintrag& e) {
    if (e.beschaedigt)
        return Gruende::EintragBeschaedigt();
    const Verschluesselung art = VerschluesselungVon(e);
    if (art == Verschluesselung::Unbekannt)
        return Gruende::VerschluesselungUnbekannt();
    const std::uint16_t methode = e.datenMethode();
    if (methode != Methode::Store && methode != Methode::Deflate &&
        !DekodiererFuer({methode, e.flags, e.unkomprimiert}))
        return QStringLiteral("Die Komprimierungsmethode %1 wird nicht unterstützt.")
            .arg(MethodenName(methode));
    const std::uint64_t umschlag = KopfLaenge(e) + SchlussLaenge(e);
    if (e.komprimiert < umschlag)
        return Gruende::KopfBeschaedigt();
    const std::uint64_t daten = e.komprimiert - umschlag;
    if ((methode == Methode::Store && e.unkomprimiert != daten) ||
        (methode == Methode::Deflate && e.unkomprimiert / DeflateHoechstfaktor > daten + 64))
        return QStringLiteral("Die angegebene Größe (%1) kann aus den gespeicherten "
                              "Daten nicht entstehen; nicht entpackt.")
            .arg(Anzahl(e.unkomprimiert, QStringLiteral("Byte"), QStringLiteral("Bytes")));
    return {};
}

EintragsLeser::EintragsLeser(int fd, std::uint64_t dateigroesse)
    : fd_(fd), dateigroesse_(dateigroesse), inflater_(libdeflate_alloc_decompressor()) {}

EintragsLeser::~EintragsLeser() {
    if (inflater_)
        libdeflate_free_decompressor(inflater_);
}

void EintragsLeser::PufferFreigeben() {
    ein_.Freigeben();
    aus_.Freigeben();
}

Lesestand EintragsLeser::Lesen(const ZentralEintrag& e, std::uint64_t grenze,
                               const Schluessel* schluessel, Senke& senke, const Voran& voran,
                               QString* grund) {
    const std::uint16_t methode = e.datenMethode();
    if (!schluessel && (methode == Methode::Store || methode == Methode::Deflate) &&
        e.unkomprimiert <= ImSpeicherHoechstens && e.komprimiert <= ImSpeicherHoechstens)
        return ImSpeicher(e, grenze, senke, voran, grund);
    DatenLage lage;
    if (!DatenLageLesen(fd_, dateigroesse_, grenze, e, lage, grund))
        return Lesestand::Fehler;
    // Plain deflate data streams through ISA-L's inflater, which is about
    // as fast as the whole-buffer path; the rest through its method's decoder.
    // The decoders of every reader share the process's memory budget: a
    // large dictionary waits until the others have given back enough.
    DekodierAngaben angaben{methode, e.flags, e.unkomprimiert};
    angaben.budget = &SpeicherBudget::Prozess();
    angaben.abbruch = [&voran] { return !voran(0); };
    std::unique_ptr<Dekodierer> dekodierer = !schluessel && methode == Methode::Deflate
                                                 ? SchnellerDeflateDekodierer()
                                                 : DekodiererFuer(angaben);
    if (!dekodierer)
        return Scheitern(grund,
                         methode == Methode::Deflate ? SystemGrund(ENOMEM) : EintragPruefen(e));
    const Lesestand stand = Gestreamt(e, lage.anfang, schluessel, *dekodierer, senke, voran, grund);
    if (stand == Lesestand::Fehler && dekodierer->SpeicherVerweigert()) {
        // Refused by the budget: the decoder's reason stands, or a stop
        // request ended the wait for room.
        return voran(0) ? stand : Lesestand::Abbruch;
    }
    // Every fault of an encrypted entry's data may be a wrong password that
    // passed the short check in front of it.
    if (stand == Lesestand::Fehler && schluessel && grund)
        *grund = Gruende::KennwortOderDaten();
    return stand;
}

// Reads the raw stored data straight from the archive (behind its local
// header) and inflates it with libdeflate into exactly the declared size.
Lesestand EintragsLeser::ImSpeicher(const ZentralEintrag& e, std::uint64_t grenze, Senke& senke,
                                    const Voran& voran, QString* grund) {
    const std::uint64_t komprimiert = e.komprimiert;
    // Small entries come with their local header in one read: the name is
    // as long as in the directory, and the extra field is rarely longer than
    // the slack allowed for it. Large ones read the header on its own and
    // use the archive's pages through a read-only mapping, without a copy.
    const bool zusammen = komprimiert <= ZusammenLesenBis;
    const bool karte = komprimiert >= AbbildenAb;
    const std::uint64_t rest = dateigroesse_ > e.lokalerKopf ? dateigroesse_ - e.lokalerKopf : 0;
    const std::size_t vorweg =
        zusammen
            ? std::size_t(std::min<std::uint64_t>(rest, LokalerKopfLaenge + e.lokalerNamensLaenge +
                                                            ExtraSpielraum + komprimiert))
            : std::size_t(std::min<std::uint64_t>(rest, LokalerKopfLaenge));
    unsigned char* roh =
        ein_.Fuer(karte ? vorweg : std::max<std::size_t>(vorweg, std::size_t(komprimiert)));
    if (!roh)
        return Scheitern(grund, SystemGrund(ENOMEM));
    if (vorweg < LokalerKopfLaenge)
        return Scheitern(grund, Gruende::HinterDemEnde());
    if (!GanzLesen(fd_, e.lokalerKopf, vorweg, roh))
        return Scheitern(grund, Gruende::Lesefehler());
    DatenLage lage;
    if (!DatenLageDeuten(roh, vorweg, e, dateigroesse_, grenze, lage, grund))
        return Lesestand::Fehler;
    const std::uint64_t datenAb = lage.anfang - e.lokalerKopf;

    struct Karte {
        void* p = MAP_FAILED;
        std::size_t n = 0;
        ~Karte() {
            if (p != MAP_FAILED)
                ::munmap(p, n);
        }
    } eingabe;
    if (zusammen && datenAb + komprimiert <= vorweg) {
        roh += datenAb;
    } else if (karte) {
        const std::uint64_t ab = lage.anfang & ~std::uint64_t(::sysconf(_SC_PAGESIZE) - 1);
        eingabe.n = std::size_t(lage.anfang - ab + komprimiert);
        eingabe.p =
            ::mmap(nullptr, eingabe.n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, off_t(ab));
        if (eingabe.p == MAP_FAILED)
            return Scheitern(grund, Gruende::Lesefehler());
        roh = static_cast<unsigned char*>(eingabe.p) + (lage.anfang - ab);
    } else if (!GanzLesen(fd_, lage.anfang, std::size_t(komprimiert), roh)) {
        return Scheitern(grund, Gruende::Lesefehler());
    }

    struct Arbeit {
        libdeflate_decompressor* inflater;
        const unsigned char* ein;
        std::size_t einLaenge;
        unsigned char* aus; // nullptr: stored, the data is `ein`
        std::size_t ausLaenge;
        libdeflate_result ergebnis = LIBDEFLATE_SUCCESS;
        std::uint32_t crc = 0;
    } arbeit{inflater_, roh, std::size_t(komprimiert), nullptr, std::size_t(e.unkomprimiert)};
    if (e.methode == Methode::Deflate) {
        arbeit.aus = aus_.Fuer(std::size_t(e.unkomprimiert));
        if (!arbeit.aus)
            return Scheitern(grund, SystemGrund(ENOMEM));
    }
    const auto tun = [](void* p) {
        Arbeit& w = *static_cast<Arbeit*>(p);
        if (w.aus)
            w.ergebnis = libdeflate_deflate_decompress(w.inflater, w.ein, w.einLaenge, w.aus,
                                                       w.ausLaenge, nullptr);
        if (w.ergebnis == LIBDEFLATE_SUCCESS)
            w.crc = std::uint32_t(libdeflate_crc32(0, w.aus ? w.aus : w.ein, w.ausLaenge));
    };
    // A mapped archive shortened meanwhile ends this entry only.
    if (eingabe.p != MAP_FAILED) {
        if (!OhneBusFehler(tun, &arbeit))
            return Scheitern(grund, SystemGrund(EIO));
    } else {
        tun(&arbeit);
    }
    // libdeflate stops at the declared size: short output and a stream that
    // wants more room are the same faults the decoders report by count.
    std::uint64_t erzeugt = e.unkomprimiert;
    switch (arbeit.ergebnis) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_SHORT_OUTPUT:
        erzeugt = 0;
        break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        erzeugt = e.unkomprimiert + 1;
        break;
    default:
        return Scheitern(grund, Gruende::DatenBeschaedigt());
    }
    if (const QString urteil = Urteil(e, true, erzeugt, arbeit.crc); !urteil.isEmpty())
        return Scheitern(grund, urteil);
    const unsigned char* daten = arbeit.aus ? arbeit.aus : arbeit.ein;
    if (!senke.Schreiben(daten, std::size_t(e.unkomprimiert), grund))
        return Lesestand::Fehler;
    return voran(e.unkomprimiert) ? Lesestand::Gut : Lesestand::Abbruch;
}

// Everything else: pieces of the stored data are read, decrypted and fed
// to the method's decoder; its output goes to the sink as it comes.
Lesestand EintragsLeser::Gestreamt(const ZentralEintrag& e, std::uint64_t datenAnfang,
                                   const Schluessel* schluessel, Dekodierer& dekodierer,
                                   Senke& senke, const Voran& voran, QString* grund) {
    const std::uint64_t kopf = schluessel ? KopfLaenge(e) : 0;
    const std::uint64_t schluss = schluessel ? SchlussLaenge(e) : 0;
    if (e.komprimiert < kopf + schluss)
        return Scheitern(grund, Gruende::KopfBeschaedigt());
    std::optional<Entschluessler> entschluessler;
    if (schluessel) {
        entschluessler.emplace(*schluessel);
        if (!entschluessler->bereit())
            return Scheitern(grund, SystemGrund(ENOMEM));
    }
    unsigned char* ein = ein_.Fuer(Stueck);
    unsigned char* aus = aus_.Fuer(Stueck);
    if (!ein || !aus)
        return Scheitern(grund, SystemGrund(ENOMEM));

    std::uint64_t position = datenAnfang + kopf;
    std::uint64_t rest = e.komprimiert - kopf - schluss;
    std::size_t einAnfang = 0, einEnde = 0;
    std::uint64_t erzeugtGesamt = 0;
    std::uint32_t crc = 0;
    // Reads, and decrypts, the next piece; false on a read error.
    const auto nachlesen = [&] {
        const std::size_t k = std::size_t(std::min<std::uint64_t>(rest, Stueck));
        if (!GanzLesen(fd_, position, k, ein))
            return false;
        if (entschluessler)
            entschluessler->Entschluesseln(ein, k);
        position += k;
        rest -= k;
        einAnfang = 0;
        einEnde = k;
        return true;
    };
    for (;;) {
        if (einAnfang == einEnde && rest > 0 && !nachlesen())
            return Scheitern(grund, Gruende::Lesefehler());
        const bool letzte = rest == 0;
        std::size_t verbraucht = 0, erzeugt = 0;
        const Dekodierer::Stand stand = dekodierer.Dekodieren(
            ein + einAnfang, einEnde - einAnfang, verbraucht, aus, Stueck, erzeugt, letzte);
        einAnfang += std::min(verbraucht, einEnde - einAnfang);
        if (erzeugt > 0) {
            if (erzeugt > e.unkomprimiert - erzeugtGesamt)
                return Scheitern(grund, Gruende::DatenZuLang());
            crc = std::uint32_t(libdeflate_crc32(crc, aus, erzeugt));
            if (!senke.Schreiben(aus, erzeugt, grund))
                return Lesestand::Fehler;
            erzeugtGesamt += erzeugt;
            if (!voran(erzeugt))
                return Lesestand::Abbruch;
        }
        if (stand == Dekodierer::Stand::Fehler)
            return Scheitern(grund, dekodierer.Grund());
        if (stand == Dekodierer::Stand::Ende)
            break;
        // A decoder that neither takes nor gives while it could would spin:
        // at the end of the input that is a stream cut short.
        if (verbraucht == 0 && erzeugt == 0 && (letzte || einAnfang < einEnde))
            return Scheitern(grund, Gruende::DatenZuKurz());
    }
    if (entschluessler && schluss > 0) {
        // The authentication code covers all stored bytes, also any the
        // decoder left after its stream's end.
        while (rest > 0)
            if (!nachlesen())
                return Scheitern(grund, Gruende::Lesefehler());
        unsigned char code[16];
        if (!GanzLesen(fd_, datenAnfang + e.komprimiert - schluss, std::size_t(schluss), code))
            return Scheitern(grund, Gruende::Lesefehler());
        if (!entschluessler->CodeStimmt(code))
            return Scheitern(grund, Gruende::KennwortOderDaten());
    }
    const bool crcPruefen = !schluessel || schluessel->crcPruefen;
    if (const QString urteil = Urteil(e, crcPruefen, erzeugtGesamt, crc); !urteil.isEmpty())
        return Scheitern(grund, urteil);
    return Lesestand::Gut;
}
