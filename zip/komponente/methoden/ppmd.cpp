// PPMd (method 98): Dmitry Shkarin's PPMd variant I, revision 1, as ZIP
// archivers write it. The stream starts with two bytes (model order - 1 in
// bits 0-3, model memory in MiB - 1 in bits 4-11, the way the model is
// restored when its memory is full in bits 12-15: 0 restart, 1 cut off),
// then the range coder's data, which ends with an end mark.
//
// PPMd predicts each byte from the contexts of up to `order` preceding
// bytes. Every context keeps the bytes seen after it with their counts; a
// byte not seen in a context is coded as an escape to the next shorter
// context (its suffix), with the bytes already excluded masked. Contexts
// with one byte use adaptive binary probabilities, escapes use secondary
// estimation (SEE) tables. All contexts and counts live in one block of
// the announced size, carved into 12-byte units by a small allocator; when
// it is full the model is restarted or its older parts are cut off. The
// decoder must take exactly the encoder's steps, allocator included, so the
// model below follows the published algorithm step by step.

#include "zip/komponente/methoden/methoden.h"
#include "zip/komponente/system/nullspeicher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString Name = QStringLiteral("PPMd");

constexpr unsigned HoechsteOrdnung = 16;
constexpr unsigned MaxFreq = 124;
constexpr unsigned Einheit = 12; // bytes of one allocation unit
constexpr unsigned IntBits = 7;
constexpr unsigned PeriodBits = 7;
constexpr unsigned BinSkala = 1u << (IntBits + PeriodBits);
constexpr unsigned AnzahlIndizes = 4 + 4 + 4 + 26;
constexpr std::uint32_t Oben = 1u << 24;
constexpr std::uint32_t Unten = 1u << 15;
constexpr std::uint32_t LeererKnoten = 0xFFFFFFFF;

constexpr std::uint8_t ExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t BinEscAnfang[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                           0x64A1, 0x5ABC, 0x6632, 0x6051};

#pragma pack(push, 1)
// One byte seen in a context: its count and the context that follows it
// (or, while that context is not built yet, the place in the text).
struct Zustand {
    std::uint8_t symbol;
    std::uint8_t freq;
    std::uint16_t nachfolgerTief;
    std::uint16_t nachfolgerHoch;

    std::uint32_t Nachfolger() const {
        return std::uint32_t(nachfolgerTief) | (std::uint32_t(nachfolgerHoch) << 16);
    }
    void Nachfolger(std::uint32_t v) {
        nachfolgerTief = std::uint16_t(v & 0xFFFF);
        nachfolgerHoch = std::uint16_t(v >> 16);
    }
};

// A context: the number of its bytes - 1, flags, the sum of their counts,
// its bytes (a unit array; a context of one byte keeps it in place of
// summe/zustaende) and its suffix.
struct Kontext {
    std::uint8_t anzahl;
    std::uint8_t flags;
    std::uint16_t summe;
    std::uint32_t zustaende;
    std::uint32_t suffix;

    Zustand* Einzeln() { return reinterpret_cast<Zustand*>(&summe); }
};

// A free block of units in the allocator's lists.
struct Knoten {
    std::uint32_t stempel;
    std::uint32_t naechster;
    std::uint32_t einheiten;
};

// Secondary estimation of an escape's frequency.
struct See {
    std::uint16_t summe;
    std::uint8_t shift;
    std::uint8_t zaehler;

    unsigned Mittel() {
        const unsigned r = summe >> shift;
        summe = std::uint16_t(summe - r);
        return r + (r == 0);
    }
    void Erfolg() {
        if (shift < PeriodBits && --zaehler == 0) {
            summe = std::uint16_t(summe << 1);
            zaehler = std::uint8_t(3 << shift++);
        }
    }
};
#pragma pack(pop)

static_assert(sizeof(Zustand) == 6 && sizeof(Kontext) == Einheit && sizeof(Knoten) == Einheit);

// The model and its range decoder. Input comes through `Byte`, which the
// decoder below feeds from its buffer.
class Modell {
public:
    Modell();
    bool Anlegen(std::uint32_t groesse);
    void Beginnen(unsigned ordnung, unsigned wiederherstellung);
    template <class Lesen> bool DecoderBeginnen(Lesen lesen);
    // The next byte, -1 at the end mark, -2 for damaged data.
    template <class Lesen> int Symbol(Lesen lesen);
    bool DecoderFertig() const { return code_ == 0; }
    bool Kaputt() const { return kaputt_; }

private:
    // Offsets in the block and back.
    std::uint32_t Ref(const void* p) const {
        return std::uint32_t(static_cast<const std::uint8_t*>(p) - basis_);
    }
    Kontext* K(std::uint32_t ref) const { return reinterpret_cast<Kontext*>(basis_ + ref); }
    Zustand* Z(std::uint32_t ref) const { return reinterpret_cast<Zustand*>(basis_ + ref); }
    Knoten* N(std::uint32_t ref) const { return reinterpret_cast<Knoten*>(basis_ + ref); }
    Zustand* Zustaende(const Kontext* k) const { return Z(k->zustaende); }
    Kontext* Suffix(const Kontext* k) const { return K(k->suffix); }
    unsigned U2I(unsigned einheiten) const { return einheitenIndex_[einheiten - 1]; }
    unsigned I2U(unsigned index) const { return indexEinheiten_[index]; }

    // The allocator.
    void KnotenEinfuegen(void* p, unsigned index);
    void* KnotenEntnehmen(unsigned index);
    void BlockTeilen(void* p, unsigned alterIndex, unsigned neuerIndex);
    void FreieBloeckeVerbinden();
    void* SeltenAnfordern(unsigned index);
    void* Anfordern(unsigned index);
    void* Verkleinern(void* alt, unsigned altEinheiten, unsigned neuEinheiten);
    void Freigeben(void* p, unsigned einheiten) { KnotenEinfuegen(p, U2I(einheiten)); }
    void EinheitFreigeben(void* p);
    void* NachObenSchieben(void* alt, unsigned einheiten);
    void TextbereichErweitern();
    std::uint32_t BelegterSpeicher() const;

    // The model's steps.
    void Neustart();
    void Auffrischen(Kontext* k, unsigned altEinheiten, unsigned skala);
    std::uint32_t Abschneiden(Kontext* k, unsigned ordnung);
    void Wiederherstellen(Kontext* bis);
    Kontext* NachfolgerAnlegen(bool ueberspringen, Zustand* s1, Kontext* k);
    Kontext* OrdnungSenken(Zustand* s1, Kontext* k);
    void ModellErweitern();
    void Umskalieren();
    See* EscFreq(unsigned maskiert, std::uint32_t& freq);
    void NaechsterKontext();
    void NachErstem();
    void NachTreffer();
    void NachBinaer();
    void NachEscape();

    // The range decoder.
    template <class Lesen>
    void Dekodieren(std::uint32_t anfang, std::uint32_t groesse, Lesen& lesen);
    bool Schwelle(std::uint32_t gesamt, std::uint32_t& zaehler);

    NullSpeicher speicher_;
    std::uint8_t* basis_ = nullptr;
    std::uint32_t groesse_ = 0;
    std::uint32_t ausrichtung_ = 0;
    std::uint8_t *loUnit_ = nullptr, *hiUnit_ = nullptr, *text_ = nullptr, *unitsStart_ = nullptr;
    std::uint32_t klebeZaehler_ = 0;
    std::uint32_t freiListe_[AnzahlIndizes] = {};
    std::uint32_t stempel_[AnzahlIndizes] = {};

    Kontext *minKontext_ = nullptr, *maxKontext_ = nullptr;
    Zustand* gefunden_ = nullptr;
    unsigned orderFall_ = 0, initEsc_ = 0, vorherTreffer_ = 0, ordnung_ = 0;
    unsigned wiederherstellung_ = 0;
    std::int32_t lauf_ = 0, initLauf_ = 0;

    std::uint32_t range_ = 0, code_ = 0, low_ = 0;
    bool kaputt_ = false;

    std::uint8_t indexEinheiten_[AnzahlIndizes];
    std::uint8_t einheitenIndex_[128];
    std::uint8_t ns2bsIndex_[256];
    std::uint8_t ns2Index_[260];
    See leerSee_{};
    See see_[24][32];
    std::uint16_t binSumme_[25][64];
};

Modell::Modell() {
    for (unsigned i = 0, k = 0; i < AnzahlIndizes; ++i) {
        for (unsigned schritt = i >= 12 ? 4 : (i >> 2) + 1; schritt > 0; --schritt)
            einheitenIndex_[k++] = std::uint8_t(i);
        indexEinheiten_[i] = std::uint8_t(k);
    }
    ns2bsIndex_[0] = 0;
    ns2bsIndex_[1] = 2;
    std::fill(ns2bsIndex_ + 2, ns2bsIndex_ + 11, 4);
    std::fill(ns2bsIndex_ + 11, ns2bsIndex_ + 256, 6);
    unsigned i = 0;
    for (; i < 5; ++i)
        ns2Index_[i] = std::uint8_t(i);
    for (unsigned m = i, k = 1; i < 260; ++i) {
        ns2Index_[i] = std::uint8_t(m);
        if (--k == 0)
            k = ++m - 4;
    }
}

bool Modell::Anlegen(std::uint32_t groesse) {
    // The units end on a 4-byte boundary, so that every field is aligned.
    ausrichtung_ = 4 - (groesse & 3);
    // Zeroed, so that the allocator's look at a neighbouring unit never
    // reads what it has not written; each entry's model gets fresh zero
    // pages as it touches them rather than a cleared block of full size.
    basis_ = speicher_.Anfordern(std::size_t(ausrichtung_) + groesse);
    if (!basis_)
        return false;
    groesse_ = groesse;
    return true;
}

void Modell::KnotenEinfuegen(void* p, unsigned index) {
    Knoten* n = static_cast<Knoten*>(p);
    n->stempel = LeererKnoten;
    n->naechster = freiListe_[index];
    n->einheiten = I2U(index);
    freiListe_[index] = Ref(n);
    ++stempel_[index];
}

void* Modell::KnotenEntnehmen(unsigned index) {
    Knoten* n = N(freiListe_[index]);
    freiListe_[index] = n->naechster;
    --stempel_[index];
    return n;
}

void Modell::BlockTeilen(void* p, unsigned alterIndex, unsigned neuerIndex) {
    const unsigned rest = I2U(alterIndex) - I2U(neuerIndex);
    std::uint8_t* q = static_cast<std::uint8_t*>(p) + I2U(neuerIndex) * Einheit;
    unsigned i = U2I(rest);
    if (I2U(i) != rest) {
        const unsigned k = I2U(--i);
        KnotenEinfuegen(q + k * Einheit, rest - k - 1);
    }
    KnotenEinfuegen(q, i);
}

// Joins neighbouring free blocks and sorts them into the lists anew.
void Modell::FreieBloeckeVerbinden() {
    std::uint32_t kopf = 0;
    std::uint32_t* vorher = &kopf;
    klebeZaehler_ = 1u << 13;
    std::fill(std::begin(stempel_), std::end(stempel_), 0);
    // The order-0 context always sits in the top unit, so only the free
    // space at loUnit needs a guard.
    if (loUnit_ != hiUnit_)
        reinterpret_cast<Knoten*>(loUnit_)->stempel = 0;
    for (unsigned i = 0; i < AnzahlIndizes; ++i) {
        std::uint32_t naechster = freiListe_[i];
        freiListe_[i] = 0;
        while (naechster != 0) {
            Knoten* n = N(naechster);
            if (n->einheiten != 0) {
                *vorher = naechster;
                vorher = &n->naechster;
                for (Knoten* n2; (n2 = n + n->einheiten)->stempel == LeererKnoten;) {
                    n->einheiten += n2->einheiten;
                    n2->einheiten = 0;
                }
            }
            naechster = n->naechster;
        }
    }
    *vorher = 0;
    while (kopf != 0) {
        Knoten* n = N(kopf);
        kopf = n->naechster;
        unsigned einheiten = n->einheiten;
        if (einheiten == 0)
            continue;
        for (; einheiten > 128; einheiten -= 128, n += 128)
            KnotenEinfuegen(n, AnzahlIndizes - 1);
        unsigned i = U2I(einheiten);
        if (I2U(i) != einheiten) {
            const unsigned k = I2U(--i);
            KnotenEinfuegen(n + k, einheiten - k - 1);
        }
        KnotenEinfuegen(n, i);
    }
}

void* Modell::SeltenAnfordern(unsigned index) {
    if (klebeZaehler_ == 0) {
        FreieBloeckeVerbinden();
        if (freiListe_[index] != 0)
            return KnotenEntnehmen(index);
    }
    unsigned i = index;
    do {
        if (++i == AnzahlIndizes) {
            const std::uint32_t bytes = I2U(index) * Einheit;
            --klebeZaehler_;
            return std::uint32_t(unitsStart_ - text_) > bytes ? (unitsStart_ -= bytes) : nullptr;
        }
    } while (freiListe_[i] == 0);
    void* p = KnotenEntnehmen(i);
    BlockTeilen(p, i, index);
    return p;
}

void* Modell::Anfordern(unsigned index) {
    if (freiListe_[index] != 0)
        return KnotenEntnehmen(index);
    const std::uint32_t bytes = I2U(index) * Einheit;
    if (bytes <= std::uint32_t(hiUnit_ - loUnit_)) {
        void* p = loUnit_;
        loUnit_ += bytes;
        return p;
    }
    return SeltenAnfordern(index);
}

void* Modell::Verkleinern(void* alt, unsigned altEinheiten, unsigned neuEinheiten) {
    const unsigned i0 = U2I(altEinheiten), i1 = U2I(neuEinheiten);
    if (i0 == i1)
        return alt;
    if (freiListe_[i1] != 0) {
        void* p = KnotenEntnehmen(i1);
        std::memcpy(p, alt, neuEinheiten * Einheit);
        KnotenEinfuegen(alt, i0);
        return p;
    }
    BlockTeilen(alt, i0, i1);
    return alt;
}

void Modell::EinheitFreigeben(void* p) {
    if (static_cast<std::uint8_t*>(p) != unitsStart_)
        KnotenEinfuegen(p, 0);
    else
        unitsStart_ += Einheit;
}

void* Modell::NachObenSchieben(void* alt, unsigned einheiten) {
    const unsigned index = U2I(einheiten);
    if (static_cast<std::uint8_t*>(alt) > unitsStart_ + 16 * 1024 || Ref(alt) > freiListe_[index])
        return alt;
    void* p = KnotenEntnehmen(index);
    std::memcpy(p, alt, einheiten * Einheit);
    if (static_cast<std::uint8_t*>(alt) != unitsStart_)
        KnotenEinfuegen(alt, index);
    else
        unitsStart_ += I2U(index) * Einheit;
    return p;
}

// Gives the free blocks right above the text back to the text area.
void Modell::TextbereichErweitern() {
    std::uint32_t zahl[AnzahlIndizes] = {};
    if (loUnit_ != hiUnit_)
        reinterpret_cast<Knoten*>(loUnit_)->stempel = 0;
    Knoten* n = reinterpret_cast<Knoten*>(unitsStart_);
    for (; n->stempel == LeererKnoten; n += n->einheiten) {
        n->stempel = 0;
        ++zahl[U2I(n->einheiten)];
    }
    unitsStart_ = reinterpret_cast<std::uint8_t*>(n);
    for (unsigned i = 0; i < AnzahlIndizes; ++i) {
        std::uint32_t* naechster = &freiListe_[i];
        while (zahl[i] != 0) {
            Knoten* k = N(*naechster);
            while (k->stempel == 0) {
                *naechster = k->naechster;
                k = N(*naechster);
                --stempel_[i];
                if (--zahl[i] == 0)
                    break;
            }
            naechster = &k->naechster;
        }
    }
}

std::uint32_t Modell::BelegterSpeicher() const {
    std::uint32_t frei = 0;
    for (unsigned i = 0; i < AnzahlIndizes; ++i)
        frei += stempel_[i] * I2U(i);
    return groesse_ - std::uint32_t(hiUnit_ - loUnit_) - std::uint32_t(unitsStart_ - text_) -
           frei * Einheit;
}

void Modell::Neustart() {
    std::fill(std::begin(freiListe_), std::end(freiListe_), 0);
    std::fill(std::begin(stempel_), std::end(stempel_), 0);
    text_ = basis_ + ausrichtung_;
    hiUnit_ = text_ + groesse_;
    loUnit_ = unitsStart_ = hiUnit_ - groesse_ / 8 / Einheit * 7 * Einheit;
    klebeZaehler_ = 0;

    orderFall_ = ordnung_;
    lauf_ = initLauf_ = -std::int32_t(ordnung_ < 12 ? ordnung_ : 12) - 1;
    vorherTreffer_ = 0;

    hiUnit_ -= Einheit;
    minKontext_ = maxKontext_ = reinterpret_cast<Kontext*>(hiUnit_);
    minKontext_->suffix = 0;
    minKontext_->anzahl = 255;
    minKontext_->flags = 0;
    minKontext_->summe = 256 + 1;
    gefunden_ = reinterpret_cast<Zustand*>(loUnit_);
    loUnit_ += (256 / 2) * Einheit;
    minKontext_->zustaende = Ref(gefunden_);
    for (unsigned i = 0; i < 256; ++i) {
        gefunden_[i].symbol = std::uint8_t(i);
        gefunden_[i].freq = 1;
        gefunden_[i].Nachfolger(0);
    }
    for (unsigned i = 0, m = 0; m < 25; ++m) {
        while (ns2Index_[i] == m)
            ++i;
        for (unsigned k = 0; k < 8; ++k) {
            const auto wert = std::uint16_t(BinSkala - BinEscAnfang[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8)
                binSumme_[m][k + r] = wert;
        }
    }
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (ns2Index_[i + 3] == m + 3)
            ++i;
        for (See& s : see_[m]) {
            s.shift = PeriodBits - 4;
            s.summe = std::uint16_t((2 * i + 5) << s.shift);
            s.zaehler = 7;
        }
    }
}

void Modell::Beginnen(unsigned ordnung, unsigned wiederherstellung) {
    ordnung_ = ordnung;
    wiederherstellung_ = wiederherstellung;
    Neustart();
    leerSee_.shift = PeriodBits;
    leerSee_.summe = 0;
    leerSee_.zaehler = 64;
}

// Halves (scale 1) or keeps the counts of a context after some of its
// bytes were removed, and moves its states into a fitting block.
void Modell::Auffrischen(Kontext* k, unsigned altEinheiten, unsigned skala) {
    unsigned i = k->anzahl;
    Zustand* s = static_cast<Zustand*>(Verkleinern(Zustaende(k), altEinheiten, (i + 2) >> 1));
    k->zustaende = Ref(s);
    unsigned flags = (k->flags & (0x10 + 0x04 * skala)) + 0x08 * (s->symbol >= 0x40);
    unsigned esc = k->summe - s->freq;
    unsigned summe = s->freq = std::uint8_t((s->freq + skala) >> skala);
    do {
        ++s;
        esc -= s->freq;
        summe += s->freq = std::uint8_t((s->freq + skala) >> skala);
        flags |= 0x08 * (s->symbol >= 0x40);
    } while (--i);
    k->summe = std::uint16_t(summe + ((esc + skala) >> skala));
    k->flags = std::uint8_t(flags);
}

// Removes from the tree below `k` the contexts whose text was given up.
std::uint32_t Modell::Abschneiden(Kontext* k, unsigned ordnung) {
    if (k->anzahl == 0) {
        Zustand* s = k->Einzeln();
        if (basis_ + s->Nachfolger() >= unitsStart_) {
            if (ordnung < ordnung_)
                s->Nachfolger(Abschneiden(K(s->Nachfolger()), ordnung + 1));
            else
                s->Nachfolger(0);
            if (s->Nachfolger() || ordnung <= 9)
                return Ref(k);
        }
        EinheitFreigeben(k);
        return 0;
    }
    const unsigned einheiten = (unsigned(k->anzahl) + 2) >> 1;
    k->zustaende = Ref(NachObenSchieben(Zustaende(k), einheiten));
    int i = k->anzahl;
    for (Zustand* s = Zustaende(k) + i; s >= Zustaende(k); --s) {
        if (basis_ + s->Nachfolger() < unitsStart_) {
            Zustand* s2 = Zustaende(k) + (i--);
            s->Nachfolger(0);
            std::swap(*s, *s2);
        } else if (ordnung < ordnung_) {
            s->Nachfolger(Abschneiden(K(s->Nachfolger()), ordnung + 1));
        } else {
            s->Nachfolger(0);
        }
    }
    if (i != k->anzahl && ordnung) {
        k->anzahl = std::uint8_t(i);
        Zustand* s = Zustaende(k);
        if (i < 0) {
            Freigeben(s, einheiten);
            EinheitFreigeben(k);
            return 0;
        }
        if (i == 0) {
            k->flags = std::uint8_t((k->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *k->Einzeln() = *s;
            Freigeben(s, einheiten);
            k->Einzeln()->freq = std::uint8_t((unsigned(k->Einzeln()->freq) + 11) >> 3);
        } else {
            Auffrischen(k, einheiten, k->summe > 16 * i);
        }
    }
    return Ref(k);
}

// The memory is full: undoes the contexts added for the last byte, then
// restarts the model or cuts it down to three quarters of its memory.
void Modell::Wiederherstellen(Kontext* bis) {
    text_ = basis_ + ausrichtung_;
    Kontext* k = maxKontext_;
    for (; k != bis; k = Suffix(k)) {
        if (--k->anzahl == 0) {
            Zustand* s = Zustaende(k);
            k->flags = std::uint8_t((k->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *k->Einzeln() = *s;
            EinheitFreigeben(s);
            k->Einzeln()->freq = std::uint8_t((unsigned(k->Einzeln()->freq) + 11) >> 3);
        } else {
            Auffrischen(k, (k->anzahl + 3) >> 1, 0);
        }
    }
    for (; k != minKontext_; k = Suffix(k)) {
        if (k->anzahl == 0)
            k->Einzeln()->freq = std::uint8_t(k->Einzeln()->freq - (k->Einzeln()->freq >> 1));
        else if ((k->summe += 4) > 128 + 4 * k->anzahl)
            Auffrischen(k, (k->anzahl + 2) >> 1, 1);
    }
    if (wiederherstellung_ == 0 || BelegterSpeicher() < (groesse_ >> 1)) {
        Neustart();
        return;
    }
    while (maxKontext_->suffix)
        maxKontext_ = Suffix(maxKontext_);
    do {
        Abschneiden(maxKontext_, 0);
        TextbereichErweitern();
    } while (BelegterSpeicher() > 3 * (groesse_ >> 2));
    klebeZaehler_ = 0;
    orderFall_ = ordnung_;
}

// Builds the contexts for the byte just found along the suffix chain down
// to the first one that already has them; nullptr when memory runs out.
Kontext* Modell::NachfolgerAnlegen(bool ueberspringen, Zustand* s1, Kontext* k) {
    const std::uint32_t oberZweig = gefunden_->Nachfolger();
    Zustand* ps[HoechsteOrdnung + 1];
    unsigned anzahl = 0;
    if (!ueberspringen)
        ps[anzahl++] = gefunden_;
    while (k->suffix) {
        Zustand* s;
        k = Suffix(k);
        if (s1) {
            s = s1;
            s1 = nullptr;
        } else if (k->anzahl != 0) {
            for (s = Zustaende(k); s->symbol != gefunden_->symbol; ++s) {
            }
            if (s->freq < MaxFreq - 9) {
                ++s->freq;
                ++k->summe;
            }
        } else {
            s = k->Einzeln();
            s->freq = std::uint8_t(s->freq + (!Suffix(k)->anzahl & (s->freq < 24)));
        }
        const std::uint32_t nachfolger = s->Nachfolger();
        if (nachfolger != oberZweig) {
            k = K(nachfolger);
            if (anzahl == 0)
                return k;
            break;
        }
        if (anzahl > HoechsteOrdnung) {
            kaputt_ = true;
            return nullptr;
        }
        ps[anzahl++] = s;
    }

    Zustand oben;
    oben.symbol = basis_[oberZweig];
    oben.Nachfolger(oberZweig + 1);
    const auto flags =
        std::uint8_t(0x10 * (gefunden_->symbol >= 0x40) + 0x08 * (oben.symbol >= 0x40));
    if (anzahl == 0) { // not in a model an encoder builds
        kaputt_ = true;
        return nullptr;
    }
    if (k->anzahl == 0) {
        oben.freq = k->Einzeln()->freq;
    } else {
        Zustand* s = Zustaende(k);
        while (s->symbol != oben.symbol)
            ++s;
        const std::uint32_t cf = s->freq - 1u;
        const std::uint32_t s0 = k->summe - k->anzahl - cf;
        if (s0 == 0) { // not in a model an encoder builds
            kaputt_ = true;
            return nullptr;
        }
        oben.freq = std::uint8_t(1 + (2 * cf <= s0 ? (5 * cf > s0) : (cf + 2 * s0 - 3) / s0));
    }
    do {
        Kontext* k1;
        if (hiUnit_ != loUnit_) {
            hiUnit_ -= Einheit;
            k1 = reinterpret_cast<Kontext*>(hiUnit_);
        } else if (freiListe_[0] != 0) {
            k1 = static_cast<Kontext*>(KnotenEntnehmen(0));
        } else {
            k1 = static_cast<Kontext*>(SeltenAnfordern(0));
            if (!k1)
                return nullptr;
        }
        k1->anzahl = 0;
        k1->flags = flags;
        *k1->Einzeln() = oben;
        k1->suffix = Ref(k);
        ps[--anzahl]->Nachfolger(Ref(k1));
        k = k1;
    } while (anzahl != 0);
    return k;
}

Kontext* Modell::OrdnungSenken(Zustand* s1, Kontext* k) {
    Zustand* s = nullptr;
    Kontext* k1 = k;
    const std::uint32_t oberZweig = Ref(text_);
    gefunden_->Nachfolger(oberZweig);
    ++orderFall_;
    for (;;) {
        if (s1) {
            k = Suffix(k);
            s = s1;
            s1 = nullptr;
        } else {
            if (!k->suffix)
                return k;
            k = Suffix(k);
            if (k->anzahl) {
                for (s = Zustaende(k); s->symbol != gefunden_->symbol; ++s) {
                }
                if (s->freq < MaxFreq - 9) {
                    s->freq += 2;
                    k->summe += 2;
                }
            } else {
                s = k->Einzeln();
                s->freq = std::uint8_t(s->freq + (s->freq < 32));
            }
        }
        if (s->Nachfolger())
            break;
        s->Nachfolger(oberZweig);
        ++orderFall_;
    }
    if (s->Nachfolger() <= oberZweig) {
        Zustand* s2 = gefunden_;
        gefunden_ = s;
        Kontext* nachfolger = NachfolgerAnlegen(false, nullptr, k);
        s->Nachfolger(nachfolger ? Ref(nachfolger) : 0);
        gefunden_ = s2;
    }
    if (orderFall_ == 1 && k1 == maxKontext_) {
        gefunden_->Nachfolger(s->Nachfolger());
        --text_;
    }
    return s->Nachfolger() ? K(s->Nachfolger()) : nullptr;
}

// Adds the byte just decoded to the contexts from the longest down to the
// one it was found in, and moves on to the next context.
void Modell::ModellErweitern() {
    std::uint32_t fNachfolger = gefunden_->Nachfolger();
    const unsigned fFreq = gefunden_->freq;
    const std::uint8_t fSymbol = gefunden_->symbol;
    Zustand* s = nullptr;

    if (gefunden_->freq < MaxFreq / 4 && minKontext_->suffix != 0) {
        Kontext* k = Suffix(minKontext_);
        if (k->anzahl == 0) {
            s = k->Einzeln();
            if (s->freq < 32)
                ++s->freq;
        } else {
            s = Zustaende(k);
            if (s->symbol != gefunden_->symbol) {
                do {
                    ++s;
                } while (s->symbol != gefunden_->symbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < MaxFreq - 9) {
                s->freq += 2;
                k->summe += 2;
            }
        }
    }

    Kontext* k = maxKontext_;
    if (orderFall_ == 0 && fNachfolger) {
        Kontext* ks = NachfolgerAnlegen(true, s, minKontext_);
        if (!ks) {
            gefunden_->Nachfolger(0);
            Wiederherstellen(k);
        } else {
            gefunden_->Nachfolger(Ref(ks));
            maxKontext_ = ks;
        }
        return;
    }

    *text_++ = gefunden_->symbol;
    std::uint32_t nachfolger = Ref(text_);
    if (text_ >= unitsStart_) {
        Wiederherstellen(k);
        return;
    }
    if (!fNachfolger) {
        Kontext* ks = OrdnungSenken(s, minKontext_);
        if (!ks) {
            Wiederherstellen(k);
            return;
        }
        fNachfolger = Ref(ks);
    } else if (basis_ + fNachfolger < unitsStart_) {
        Kontext* ks = NachfolgerAnlegen(false, s, minKontext_);
        if (!ks) {
            Wiederherstellen(k);
            return;
        }
        fNachfolger = Ref(ks);
    }
    if (--orderFall_ == 0) {
        nachfolger = fNachfolger;
        text_ -= (maxKontext_ != minKontext_);
    }

    const unsigned ns = minKontext_->anzahl;
    const unsigned s0 = minKontext_->summe - ns - fFreq;
    const auto flag = std::uint8_t(0x08 * (fSymbol >= 0x40));
    for (; k != minKontext_; k = Suffix(k)) {
        const unsigned ns1 = k->anzahl;
        if (ns1 != 0) {
            if (ns1 & 1) {
                // The states grow by one unit.
                const unsigned altEinheiten = (ns1 + 1) >> 1;
                const unsigned i = U2I(altEinheiten);
                if (i != U2I(altEinheiten + 1)) {
                    void* p = Anfordern(i + 1);
                    if (!p) {
                        Wiederherstellen(k);
                        return;
                    }
                    void* alt = Zustaende(k);
                    std::memcpy(p, alt, altEinheiten * Einheit);
                    KnotenEinfuegen(alt, i);
                    k->zustaende = Ref(p);
                }
            }
            k->summe = std::uint16_t(k->summe + (3 * ns1 + 1 < ns));
        } else {
            Zustand* s2 = static_cast<Zustand*>(Anfordern(0));
            if (!s2) {
                Wiederherstellen(k);
                return;
            }
            *s2 = *k->Einzeln();
            k->zustaende = Ref(s2);
            if (s2->freq < MaxFreq / 4 - 1)
                s2->freq = std::uint8_t(s2->freq << 1);
            else
                s2->freq = MaxFreq - 4;
            k->summe = std::uint16_t(s2->freq + initEsc_ + (ns > 2));
        }
        std::uint32_t cf = 2 * fFreq * (k->summe + 6u);
        const std::uint32_t sf = s0 + k->summe;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            k->summe += 4;
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            k->summe = std::uint16_t(k->summe + cf);
        }
        Zustand* neu = Zustaende(k) + ns1 + 1;
        neu->Nachfolger(nachfolger);
        neu->symbol = fSymbol;
        neu->freq = std::uint8_t(cf);
        k->flags |= flag;
        k->anzahl = std::uint8_t(ns1 + 1);
    }
    maxKontext_ = minKontext_ = K(fNachfolger);
}

// Halves the counts of the current context, keeps them sorted, drops the
// bytes whose count reaches zero.
void Modell::Umskalieren() {
    Zustand* zustaende = Zustaende(minKontext_);
    Zustand* s = gefunden_;
    {
        const Zustand merk = *s;
        for (; s != zustaende; --s)
            s[0] = s[-1];
        *s = merk;
    }
    unsigned esc = minKontext_->summe - s->freq;
    s->freq += 4;
    const unsigned addierer = orderFall_ != 0;
    s->freq = std::uint8_t((s->freq + addierer) >> 1);
    unsigned summe = s->freq;
    unsigned i = minKontext_->anzahl;
    do {
        ++s;
        esc -= s->freq;
        s->freq = std::uint8_t((s->freq + addierer) >> 1);
        summe += s->freq;
        if (s[0].freq > s[-1].freq) {
            Zustand* s1 = s;
            const Zustand merk = *s1;
            do {
                s1[0] = s1[-1];
            } while (--s1 != zustaende && merk.freq > s1[-1].freq);
            *s1 = merk;
        }
    } while (--i);

    if (s->freq == 0) {
        const unsigned anzahl = minKontext_->anzahl;
        do {
            ++i;
        } while ((--s)->freq == 0);
        esc += i;
        minKontext_->anzahl = std::uint8_t(minKontext_->anzahl - i);
        if (minKontext_->anzahl == 0) {
            Zustand merk = *zustaende;
            merk.freq = std::uint8_t((2 * merk.freq + esc - 1) / esc);
            if (merk.freq > MaxFreq / 3)
                merk.freq = MaxFreq / 3;
            KnotenEinfuegen(zustaende, U2I((anzahl + 2) >> 1));
            minKontext_->flags =
                std::uint8_t((minKontext_->flags & 0x10) + 0x08 * (merk.symbol >= 0x40));
            gefunden_ = minKontext_->Einzeln();
            *gefunden_ = merk;
            return;
        }
        const unsigned n0 = (anzahl + 2) >> 1, n1 = (minKontext_->anzahl + 2) >> 1;
        if (n0 != n1)
            minKontext_->zustaende = Ref(Verkleinern(zustaende, n0, n1));
        minKontext_->flags &= ~0x08;
        s = Zustaende(minKontext_);
        minKontext_->flags |= 0x08 * (s->symbol >= 0x40);
        i = minKontext_->anzahl;
        do {
            minKontext_->flags |= 0x08 * ((++s)->symbol >= 0x40);
        } while (--i);
    }
    minKontext_->summe = std::uint16_t(summe + esc - (esc >> 1));
    minKontext_->flags |= 0x04;
    gefunden_ = Zustaende(minKontext_);
}

See* Modell::EscFreq(unsigned maskiert, std::uint32_t& freq) {
    if (minKontext_->anzahl == 0xFF) {
        freq = 1;
        return &leerSee_;
    }
    const unsigned n = minKontext_->anzahl;
    See* see = see_[ns2Index_[n + 2] - 3] + (minKontext_->summe > 11 * (n + 1)) +
               2 * unsigned(2 * n < unsigned(Suffix(minKontext_)->anzahl) + maskiert) +
               minKontext_->flags;
    freq = see->Mittel();
    return see;
}

void Modell::NaechsterKontext() {
    Kontext* k = K(gefunden_->Nachfolger());
    if (orderFall_ == 0 && reinterpret_cast<std::uint8_t*>(k) >= unitsStart_) {
        minKontext_ = maxKontext_ = k;
    } else {
        ModellErweitern();
        minKontext_ = maxKontext_;
    }
}

// After the most frequent byte of a context was decoded.
void Modell::NachErstem() {
    vorherTreffer_ = 2 * gefunden_->freq >= minKontext_->summe;
    lauf_ += std::int32_t(vorherTreffer_);
    minKontext_->summe += 4;
    if ((gefunden_->freq += 4) > MaxFreq)
        Umskalieren();
    NaechsterKontext();
}

// After another byte of the first context tried was decoded.
void Modell::NachTreffer() {
    Zustand* s = gefunden_;
    s->freq += 4;
    minKontext_->summe += 4;
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        gefunden_ = --s;
        if (s->freq > MaxFreq)
            Umskalieren();
    }
    NaechsterKontext();
}

void Modell::NachBinaer() {
    gefunden_->freq = std::uint8_t(gefunden_->freq + (gefunden_->freq < 196));
    vorherTreffer_ = 1;
    ++lauf_;
    NaechsterKontext();
}

// After a byte was decoded in a shorter context, past escapes.
void Modell::NachEscape() {
    minKontext_->summe += 4;
    if ((gefunden_->freq += 4) > MaxFreq)
        Umskalieren();
    lauf_ = initLauf_;
    ModellErweitern();
    minKontext_ = maxKontext_;
}

template <class Lesen> bool Modell::DecoderBeginnen(Lesen lesen) {
    low_ = 0;
    range_ = 0xFFFFFFFF;
    code_ = 0;
    for (int i = 0; i < 4; ++i)
        code_ = (code_ << 8) | lesen();
    return code_ < 0xFFFFFFFF;
}

// The count the coded value falls on out of `gesamt`; false when the range
// cannot hold it (only damaged data gets there).
bool Modell::Schwelle(std::uint32_t gesamt, std::uint32_t& zaehler) {
    range_ /= gesamt;
    if (range_ == 0)
        return false;
    zaehler = code_ / range_;
    return true;
}

template <class Lesen>
void Modell::Dekodieren(std::uint32_t anfang, std::uint32_t groesse, Lesen& lesen) {
    anfang *= range_;
    low_ += anfang;
    code_ -= anfang;
    range_ *= groesse;
    for (;;) {
        if ((low_ ^ (low_ + range_)) >= Oben) {
            if (range_ >= Unten)
                break;
            range_ = (0 - low_) & (Unten - 1);
        }
        if (range_ == 0) {
            // Cannot come from an encoder; stop instead of reading for ever.
            kaputt_ = true;
            return;
        }
        code_ = (code_ << 8) | lesen();
        range_ <<= 8;
        low_ <<= 8;
    }
}

template <class Lesen> int Modell::Symbol(Lesen lesen) {
    // Per byte value 0xFF while it may still come, 0 once a longer context
    // has excluded it: counts are summed through the mask without a branch
    // per state, which the escape's scan of a context needs most.
    alignas(64) std::uint8_t offen[256];
    if (minKontext_->anzahl != 0) {
        Zustand* s = Zustaende(minKontext_);
        std::uint32_t zaehler;
        if (!Schwelle(minKontext_->summe, zaehler))
            return -2;
        std::uint32_t hoch = s->freq;
        if (zaehler < hoch) {
            Dekodieren(0, s->freq, lesen);
            gefunden_ = s;
            const int symbol = s->symbol;
            NachErstem();
            return symbol;
        }
        vorherTreffer_ = 0;
        for (unsigned i = minKontext_->anzahl; i > 0; --i) {
            ++s;
            if ((hoch += s->freq) > zaehler) {
                Dekodieren(hoch - s->freq, s->freq, lesen);
                gefunden_ = s;
                const int symbol = s->symbol;
                NachTreffer();
                return symbol;
            }
        }
        if (zaehler >= minKontext_->summe)
            return -2;
        Dekodieren(hoch, minKontext_->summe - hoch, lesen);
        std::memset(offen, 0xFF, sizeof offen);
        Zustand* z = Zustaende(minKontext_);
        for (unsigned i = 0; i <= minKontext_->anzahl; ++i)
            offen[z[i].symbol] = 0;
    } else {
        Zustand* einzeln = minKontext_->Einzeln();
        std::uint16_t& wahrsch =
            binSumme_[ns2Index_[einzeln->freq - 1]]
                     [ns2bsIndex_[Suffix(minKontext_)->anzahl] + vorherTreffer_ +
                      minKontext_->flags + ((lauf_ >> 26) & 0x20)];
        range_ >>= 14;
        if (range_ == 0)
            return -2;
        if (code_ / range_ < wahrsch) {
            Dekodieren(0, wahrsch, lesen);
            wahrsch = std::uint16_t(wahrsch + (1 << IntBits) -
                                    ((wahrsch + (1 << (PeriodBits - 2))) >> PeriodBits));
            gefunden_ = einzeln;
            const int symbol = einzeln->symbol;
            NachBinaer();
            return symbol;
        }
        Dekodieren(wahrsch, BinSkala - wahrsch, lesen);
        wahrsch = std::uint16_t(wahrsch - ((wahrsch + (1 << (PeriodBits - 2))) >> PeriodBits));
        initEsc_ = ExpEscape[wahrsch >> 10];
        std::memset(offen, 0xFF, sizeof offen);
        offen[einzeln->symbol] = 0;
        vorherTreffer_ = 0;
    }
    for (;;) {
        const unsigned anzahlMaskiert = minKontext_->anzahl;
        do {
            ++orderFall_;
            if (!minKontext_->suffix)
                return -1;
            minKontext_ = Suffix(minKontext_);
        } while (minKontext_->anzahl == anzahlMaskiert);
        // The context holds every byte of the longer one: the rest are new here.
        Zustand* const erster = Zustaende(minKontext_);
        Zustand* const ende = erster + minKontext_->anzahl + 1;
        std::uint32_t hoch = 0;
        unsigned n = 0;
        for (const Zustand* s = erster; s != ende; ++s) {
            const unsigned m = offen[s->symbol];
            hoch += s->freq & m;
            n += m & 1;
        }
        if (n != unsigned(minKontext_->anzahl) - anzahlMaskiert)
            return -2;
        std::uint32_t freqSumme;
        See* see = EscFreq(anzahlMaskiert, freqSumme);
        freqSumme += hoch;
        std::uint32_t zaehler;
        if (!Schwelle(freqSumme, zaehler))
            return -2;
        if (zaehler < hoch) {
            // The open counts add up to `hoch` > `zaehler`, so the running
            // sum passes `zaehler` inside the context, and at an open byte:
            // an excluded one adds nothing.
            Zustand* s = erster;
            std::uint32_t bis = s->freq & offen[s->symbol];
            while (bis <= zaehler) {
                ++s;
                bis += s->freq & offen[s->symbol];
            }
            Dekodieren(bis - s->freq, s->freq, lesen);
            see->Erfolg();
            gefunden_ = s;
            const int symbol = s->symbol;
            NachEscape();
            return symbol;
        }
        if (zaehler >= freqSumme)
            return -2;
        Dekodieren(hoch, freqSumme - hoch, lesen);
        see->summe = std::uint16_t(see->summe + freqSumme);
        for (const Zustand* s = erster; s != ende; ++s)
            offen[s->symbol] = 0;
    }
}

// Input a symbol may need at most: up to 17 decodings of 4 bytes each.
constexpr std::size_t Reserve = 128;
constexpr std::size_t Vorrat = std::size_t(64) << 10;

class Ppmd final : public BibliothekDekodierer {
public:
    std::uint64_t ZuvielGenommen() const override { return zuviel_; }

private:
    Stand Fortsetzen(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override;

    enum class Phase { Kopf, Daten };
    bool Beginnen();
    // The next input byte; behind the end of the input a zero, counted.
    unsigned Byte() {
        if (lesen_ < puffer_.size())
            return puffer_[lesen_++];
        ++ueberlesen_;
        return 0;
    }

    Modell modell_;
    Phase phase_ = Phase::Kopf;
    // Input taken but not yet used: [lesen_, puffer_.size()).
    std::vector<unsigned char> puffer_;
    std::size_t lesen_ = 0;
    std::size_t ueberlesen_ = 0; // bytes read behind the end of the stream
    std::uint64_t zuviel_ = 0;   // taken in earlier calls, but behind the end
};

bool Ppmd::Beginnen() {
    const unsigned wert = unsigned(puffer_[lesen_]) | (unsigned(puffer_[lesen_ + 1]) << 8);
    lesen_ += 2;
    const unsigned ordnung = (wert & 0xF) + 1;
    const std::uint32_t mib = ((wert >> 4) & 0xFF) + 1;
    const unsigned art = wert >> 12;
    if (ordnung < 2 || art > 2) {
        Fehler(GrundBeschaedigt(Name, QStringLiteral("ungültige Einstellungen")));
        return false;
    }
    if (art == 2) {
        Fehler(QStringLiteral("Die PPMd-Daten verwenden das Einfrieren des Modells, das nicht "
                              "unterstützt wird."));
        return false;
    }
    QString grund;
    if (!SpeicherHalten(Name, std::uint64_t(mib) << 20, &grund)) {
        Fehler(grund);
        return false;
    }
    if (!modell_.Anlegen(mib << 20)) {
        Fehler(GrundKeinSpeicher());
        return false;
    }
    auto lesen = [this] { return Byte(); };
    if (!modell_.DecoderBeginnen(lesen)) {
        Fehler(GrundBeschaedigt(Name));
        return false;
    }
    modell_.Beginnen(ordnung, art);
    return true;
}

Dekodierer::Stand Ppmd::Fortsetzen(const unsigned char* ein, std::size_t einLaenge,
                                   std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                                   std::size_t& erzeugt, bool letzteEingabe) {
    auto lesen = [this] { return Byte(); };
    for (;;) {
        // Keep up to Vorrat bytes of input at hand.
        if (puffer_.size() - lesen_ < Reserve && verbraucht < einLaenge) {
            puffer_.erase(puffer_.begin(), puffer_.begin() + std::ptrdiff_t(lesen_));
            lesen_ = 0;
            const std::size_t k = std::min(einLaenge - verbraucht, Vorrat);
            puffer_.insert(puffer_.end(), ein + verbraucht, ein + verbraucht + k);
            verbraucht += k;
        }
        const bool alles = letzteEingabe && verbraucht == einLaenge;
        const std::size_t vorhanden = puffer_.size() - lesen_;
        if (phase_ == Phase::Kopf) {
            if (vorhanden < 6 && !alles)
                return Stand::Weiter;
            if (vorhanden < 6)
                return Fehler(GrundAbgeschnitten(Name));
            if (!Beginnen())
                return stand_;
            phase_ = Phase::Daten;
            continue;
        }
        if (vorhanden < Reserve && !alles) {
            if (verbraucht < einLaenge)
                continue;
            return Stand::Weiter;
        }
        if (erzeugt == platz)
            return Stand::Weiter;
        // As many bytes as the room takes, while the input lasts.
        while (erzeugt < platz && (puffer_.size() - lesen_ >= Reserve || alles)) {
            const int symbol = modell_.Symbol(lesen);
            if (ueberlesen_ > 0)
                return Fehler(GrundAbgeschnitten(Name));
            if (modell_.Kaputt() || symbol == -2)
                return Fehler(GrundBeschaedigt(Name));
            if (symbol == -1) {
                if (!modell_.DecoderFertig())
                    return Fehler(GrundBeschaedigt(Name));
                // Input after the end mark is not taken. The buffer's tail
                // is its newest part: what this call added is given back
                // here, the rest earlier calls counted.
                const std::size_t rest = puffer_.size() - lesen_;
                const std::size_t zurueck = std::min(rest, verbraucht);
                verbraucht -= zurueck;
                zuviel_ = rest - zurueck;
                stand_ = Stand::Ende;
                return stand_;
            }
            aus[erzeugt++] = static_cast<unsigned char>(symbol);
        }
    }
}

} // namespace

std::unique_ptr<Dekodierer> PpmdDekodierer() {
    return std::make_unique<Ppmd>();
}
