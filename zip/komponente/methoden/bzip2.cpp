// BZip2 (method 12), decoded block by block (bzip2block.h). A block is read
// only once all of its bits are at hand: straight from the caller's piece
// when the piece holds as much as the longest block of the stream's size
// can take, else from a buffer that gathers the pieces up to that bound (or
// up to the last piece). So no block is ever decoded twice, and a block
// that does not end within the bound is damaged whatever the pieces.
// The stream ends with its end mark; bytes behind it are not part of it,
// and a second stream joined to the first is not read.

#include "zip/komponente/methoden/bzip2block.h"
#include "zip/komponente/methoden/methoden.h"

#include <cstring>
#include <new>

namespace {

const QString Name = QStringLiteral("BZip2");

class Bzip2 final : public BibliothekDekodierer {
public:
    std::uint64_t ZuvielGenommen() const override { return zuviel_; }

private:
    enum class Phase {
        Kopf,    // "BZh" and the block size
        Block,   // the next block or the end mark
        Ausgabe, // the bytes of the block read last
    };

    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;
    Stand Scheitern(Bzip2Fehler f) { return Fehler(Bzip2FehlerText(f)); }
    bool Einrichten(int stufe);
    void Sammeln(const unsigned char* von, std::size_t n);

    Bzip2Block block_;
    Phase phase_ = Phase::Kopf;
    // Gathered input: [anfang_, ende_) of a buffer of kapazitaet_ bytes.
    std::unique_ptr<unsigned char[]> sammel_{new (std::nothrow) unsigned char[8]};
    std::size_t kapazitaet_ = 8, anfang_ = 0, ende_ = 0;
    std::size_t grenze_ = 4;  // what a step may need: the header, later a block
    unsigned bitVersatz_ = 0; // bits of the first byte already read
    std::uint32_t stromSumme_ = 0;
    std::uint64_t zuviel_ = 0;
};

bool Bzip2::Einrichten(int stufe) {
    grenze_ = Bzip2Block::Grenze(stufe);
    const std::size_t kapazitaet = grenze_ + grenze_ / 2;
    QString grund;
    if (!SpeicherHalten(Name, Bzip2Block::Speicher(stufe) + kapazitaet, &grund)) {
        Fehler(grund);
        return false;
    }
    std::unique_ptr<unsigned char[]> neu(new (std::nothrow) unsigned char[kapazitaet]);
    if (!neu || !block_.Einrichten(stufe)) {
        Fehler(GrundKeinSpeicher());
        return false;
    }
    if (ende_ > anfang_)
        std::memcpy(neu.get(), sammel_.get() + anfang_, ende_ - anfang_);
    ende_ -= anfang_;
    anfang_ = 0;
    sammel_ = std::move(neu);
    kapazitaet_ = kapazitaet;
    return true;
}

// n never takes the gathered bytes beyond grenze_.
void Bzip2::Sammeln(const unsigned char* von, std::size_t n) {
    if (n == 0)
        return;
    if (ende_ + n > kapazitaet_) {
        std::memmove(sammel_.get(), sammel_.get() + anfang_, ende_ - anfang_);
        ende_ -= anfang_;
        anfang_ = 0;
    }
    std::memcpy(sammel_.get() + ende_, von, n);
    ende_ += n;
}

Dekodierer::Stand Bzip2::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                    std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                                    std::size_t& erzeugt, bool letzteEingabe) {
    if (!sammel_)
        return Fehler(GrundKeinSpeicher());
    std::size_t pos = 0; // bytes of the piece taken
    for (;;) {
        if (phase_ == Phase::Ausgabe) {
            erzeugt += block_.Ausgeben(aus + erzeugt, platz - erzeugt);
            if (!block_.Fertig()) {
                verbraucht = pos;
                return Stand::Weiter;
            }
            if (block_.OffenerLauf())
                return Scheitern(Bzip2Fehler::Inhalt);
            if (block_.Errechnet() != block_.Pruefsumme())
                return Scheitern(Bzip2Fehler::BlockPruefsumme);
            stromSumme_ = (stromSumme_ << 1 | stromSumme_ >> 31) ^ block_.Pruefsumme();
            phase_ = Phase::Block;
            continue;
        }

        // The bytes of the next step: the piece itself, or the gathered ones.
        const bool gesammelt = ende_ > anfang_;
        const unsigned char* daten;
        std::size_t laenge;
        if (!gesammelt) {
            if (einLaenge - pos < grenze_ && !letzteEingabe) {
                Sammeln(ein + pos, einLaenge - pos);
                verbraucht = einLaenge;
                return Stand::Weiter;
            }
            daten = ein + pos;
            laenge = std::min(einLaenge - pos, grenze_);
        } else {
            if (ende_ - anfang_ < grenze_) {
                const std::size_t k = std::min(einLaenge - pos, grenze_ - (ende_ - anfang_));
                Sammeln(ein + pos, k);
                pos += k;
            }
            if (ende_ - anfang_ < grenze_ && !letzteEingabe) {
                verbraucht = pos;
                return Stand::Weiter;
            }
            daten = sammel_.get() + anfang_;
            laenge = ende_ - anfang_;
        }
        const auto vorruecken = [&](std::uint64_t bits) {
            const auto bytes = std::size_t(bits / 8);
            bitVersatz_ = unsigned(bits % 8);
            if (gesammelt) {
                anfang_ += bytes;
                if (anfang_ == ende_)
                    anfang_ = ende_ = 0;
            } else {
                pos += bytes;
            }
        };

        if (phase_ == Phase::Kopf) {
            static const unsigned char Kennung[3] = {'B', 'Z', 'h'};
            for (std::size_t i = 0; i < std::min<std::size_t>(laenge, 3); ++i)
                if (daten[i] != Kennung[i])
                    return Scheitern(Bzip2Fehler::Kennung);
            if (laenge >= 4 && (daten[3] < '1' || daten[3] > '9'))
                return Scheitern(Bzip2Fehler::Kennung);
            if (laenge < 4)
                return Fehler(GrundAbgeschnitten(Name));
            const int stufe = daten[3] - '0';
            vorruecken(32);
            if (!Einrichten(stufe))
                return stand_;
            phase_ = Phase::Block;
            continue;
        }

        std::uint64_t bit = bitVersatz_;
        switch (block_.Lesen(daten, laenge, bit)) {
        case Bzip2Block::Ergebnis::Fehler:
            return Scheitern(block_.fehler());
        case Bzip2Block::Ergebnis::MehrDaten:
            if (laenge >= grenze_)
                return Scheitern(Bzip2Fehler::ZuLang);
            return Fehler(GrundAbgeschnitten(Name));
        case Bzip2Block::Ergebnis::Block:
            vorruecken(bit);
            phase_ = Phase::Ausgabe;
            continue;
        case Bzip2Block::Ergebnis::Ende:
            break;
        }
        vorruecken(bit);
        if (block_.Pruefsumme() != stromSumme_)
            return Scheitern(Bzip2Fehler::StromPruefsumme);
        // The stream ends with the byte that holds its last bit; what was
        // taken behind it goes back.
        const std::size_t teil = bitVersatz_ != 0 ? 1 : 0;
        if (gesammelt) {
            zuviel_ = ende_ - anfang_ - teil;
            verbraucht = pos;
        } else {
            verbraucht = pos + teil;
        }
        stand_ = Stand::Ende;
        return stand_;
    }
}

} // namespace

std::unique_ptr<Dekodierer> Bzip2Dekodierer() {
    return std::make_unique<Bzip2>();
}
