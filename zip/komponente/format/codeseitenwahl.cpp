#include "zip/komponente/format/codeseitenwahl.h"

#include "zip/komponente/format/haeufigezeichen.h"

#include <uchardet.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// What the detector says, as one of our code pages; `gefunden` is false when
// its answer is none of them. Its Japanese, Chinese and Korean answers stand
// for the Windows pages that archivers wrote on those systems (supersets of
// the encodings the detector knows).
struct Antwort {
    Codeseite seite = Codeseite::Cp437;
    bool gefunden = false;
};

Antwort AusDetektor(const QByteArray& urteil) {
    static const struct {
        const char* name;
        Codeseite seite;
    } Tafel[] = {
        {"SHIFT_JIS", Codeseite::ShiftJis},
        {"EUC-JP", Codeseite::ShiftJis},
        {"ISO-2022-JP", Codeseite::ShiftJis},
        {"GB18030", Codeseite::Gbk},
        {"HZ-GB-2312", Codeseite::Gbk},
        {"ISO-2022-CN", Codeseite::Gbk},
        {"BIG5", Codeseite::Big5},
        {"EUC-TW", Codeseite::Big5},
        {"UHC", Codeseite::Cp949},
        {"EUC-KR", Codeseite::Cp949},
        {"ISO-2022-KR", Codeseite::Cp949},
        {"IBM852", Codeseite::Cp852},
        {"IBM866", Codeseite::Cp866},
    };
    for (const auto& t : Tafel)
        if (urteil.compare(t.name, Qt::CaseInsensitive) == 0)
            return {t.seite, true};
    return {};
}

// How many characters of a reading look out of place in a name: a sign that
// is neither letter nor digit (the box drawing and mathematical signs of
// code page 437 where another page has letters), a letter beside a letter
// of another script (Latin beside Cyrillic or Greek), a capital between two
// small letters. Only characters beyond ASCII count; `anzahl` counts those.
int Auffaelligkeiten(const QString& s, int& anzahl) {
    int auffaellig = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c.unicode() < 0x80)
            continue;
        ++anzahl;
        if (!c.isLetter() && !c.isDigit()) {
            ++auffaellig;
            continue;
        }
        const QChar vor = i > 0 ? s[i - 1] : QChar();
        const QChar nach = i + 1 < n ? s[i + 1] : QChar();
        const auto fremd = [&](QChar d) { return d.isLetter() && d.script() != c.script(); };
        if (fremd(vor) || fremd(nach))
            ++auffaellig;
        else if (c.isUpper() && vor.isLower() && nach.isLower())
            ++auffaellig;
    }
    return auffaellig;
}

// How often a byte beyond ASCII is followed by 0x5C in the names. Read in
// a single-byte code page that is a folder split right after a letter; in
// the double-byte pages, where 0x5C is a trail byte of many characters (表
// in Shift-JIS, 許 功 蓋 in Big5), it is part of a character. A reading
// that makes such folders counts each as out of place.
int SplitNachHohemByte(const QList<QByteArray>& namen) {
    int anzahl = 0;
    for (const QByteArray& name : namen)
        for (qsizetype i = 1; i < name.size(); ++i)
            if (name[i] == '\\' && static_cast<unsigned char>(name[i - 1]) >= 0x80)
                ++anzahl;
    return anzahl;
}

// Whether the pair (lead, trail) is one of the characters in everyday use
// of a double-byte page: the first level of Han characters of GB2312 (in
// GBK), of Big5, and of JIS X 0208 with its kana and signs (in Shift-JIS),
// and the Hangul syllables of KS X 1001 (in code page 949). Names read in
// the wrong one of these pages still decode, mostly into rare characters
// of the extensions; the share of common ones tells the pages apart.
bool Gebraeuchlich(Codeseite seite, unsigned char lead, unsigned char trail) {
    switch (seite) {
    case Codeseite::Gbk:
        return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
    case Codeseite::Big5:
        return lead >= 0xA4 && lead <= 0xC6 &&
               ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
    case Codeseite::ShiftJis:
        return ((lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x98)) &&
               trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    case Codeseite::Cp949:
        return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE;
    default:
        return false;
    }
}

// Counts the characters beyond ASCII of the names in double-byte page
// `seite` (`zeichen`) and how many of them are common (the result). The
// half-width katakana of Shift-JIS are single bytes and count as rare.
int GebraeuchlicheZeichen(Codeseite seite, const QList<QByteArray>& namen, int& zeichen) {
    int gebraeuchlich = 0;
    zeichen = 0;
    for (const QByteArray& name : namen) {
        const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
        const qsizetype n = name.size();
        for (qsizetype i = 0; i < n;) {
            if (p[i] < 0x80) {
                ++i;
                continue;
            }
            ++zeichen;
            if (seite == Codeseite::ShiftJis && p[i] >= 0xA1 && p[i] <= 0xDF) {
                ++i;
                continue;
            }
            if (i + 1 < n && Gebraeuchlich(seite, p[i], p[i + 1]))
                ++gebraeuchlich;
            i += 2;
        }
    }
    return gebraeuchlich;
}

// The detector's verdict on the names, fed to it as lines.
QByteArray DetektorUrteil(const QList<QByteArray>& namen) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detektor(
        uchardet_new(), uchardet_delete);
    if (!detektor)
        return {};
    for (const QByteArray& name : namen) {
        if (uchardet_handle_data(detektor.get(), name.constData(), std::size_t(name.size())) != 0 ||
            uchardet_handle_data(detektor.get(), "\n", 1) != 0)
            return {};
    }
    uchardet_data_end(detektor.get());
    return QByteArray(uchardet_get_charset(detektor.get()));
}

} // namespace

Codeseite CodeseiteWaehlen(const QList<QByteArray>& namen, bool* sicher) {
    bool ohneAngabe = false;
    if (!sicher)
        sicher = &ohneAngabe;
    *sicher = !namen.isEmpty();
    if (namen.isEmpty())
        return Codeseite::Cp437;
    const Antwort antwort = AusDetektor(DetektorUrteil(namen));
    QString text;
    const auto lesen = [&](NamensDekodierer& d, const QByteArray& name) {
        return d.InCodeseite(reinterpret_cast<const unsigned char*>(name.constData()),
                             std::size_t(name.size()), text);
    };
    // Every name is valid text in the double-byte page of `d`, and none
    // gains a folder split right after a single-byte character beyond
    // ASCII: in Shift-JIS the half-width katakana are single bytes, so that
    // Big5's 許 (B3 5C) would read as "ｳ\". A 0x5C after a whole
    // double-byte character is a separator that the name has.
    const auto liestSich = [&](NamensDekodierer& d) {
        return std::all_of(namen.begin(), namen.end(), [&](const QByteArray& name) {
            if (!lesen(d, name))
                return false;
            for (qsizetype i = 1; i < text.size(); ++i)
                if (text[i] == u'\\' && text[i - 1] >= u'\uFF61' && text[i - 1] <= u'\uFF9F')
                    return false;
            return true;
        });
    };

    if (antwort.gefunden && Doppelbyte(antwort.seite)) {
        NamensDekodierer d(antwort.seite);
        if (liestSich(d))
            return antwort.seite;
    }

    // The single-byte pages share ASCII and many letters; the detector mixes
    // them up on short names. Each reading is judged, in the order of
    // preference: what the detector named, then 437, 850, 852, 866.
    std::vector<Codeseite> reihe;
    if (antwort.gefunden && !Doppelbyte(antwort.seite))
        reihe.push_back(antwort.seite);
    for (Codeseite s : {Codeseite::Cp437, Codeseite::Cp850, Codeseite::Cp852, Codeseite::Cp866})
        if (std::find(reihe.begin(), reihe.end(), s) == reihe.end())
            reihe.push_back(s);
    const int splits = SplitNachHohemByte(namen);
    Codeseite beste = Codeseite::Cp437;
    int wenigste = -1, anzahl = 0;
    for (Codeseite s : reihe) {
        NamensDekodierer d(s);
        int auffaellig = splits;
        anzahl = 0;
        for (const QByteArray& name : namen) {
            lesen(d, name);
            auffaellig += Auffaelligkeiten(text, anzahl);
        }
        if (wenigste < 0 || auffaellig < wenigste) {
            wenigste = auffaellig;
            beste = s;
        }
    }
    // One odd character in twenty is allowed (a sign such as "©" or "№" in
    // a name).
    if (wenigste * 20 <= anzahl)
        return beste;

    // No single-byte reading looks like words. Few and short names (one
    // or two entries) leave the detector unsure of a double-byte page it
    // would name for more text: each of them is tried, the detector's
    // guess first. A page qualifies when every name reads in it without
    // gaining folders (liestSich) and most of the characters are in
    // everyday use; of those the one with the largest share of such
    // characters is taken.
    std::vector<Codeseite> doppelt;
    if (antwort.gefunden && Doppelbyte(antwort.seite))
        doppelt.push_back(antwort.seite);
    for (Codeseite s : {Codeseite::Gbk, Codeseite::ShiftJis, Codeseite::Big5, Codeseite::Cp949})
        if (std::find(doppelt.begin(), doppelt.end(), s) == doppelt.end())
            doppelt.push_back(s);
    // Hangul of code page 949 and Han of GBK share their bytes: a short
    // Korean name is as common in GBK as in 949 (한글 → 茄臂). Between pages
    // with the same share the one whose reading has more of its language's
    // most used characters wins; the earlier one on a tie.
    const auto haeufige = [&](Codeseite s) {
        NamensDekodierer d(s);
        int anzahl = 0;
        for (const QByteArray& name : namen) {
            lesen(d, name);
            for (const QChar c : std::as_const(text))
                anzahl += c.unicode() >= 0x80 && Haeufig(s, c.unicode());
        }
        return anzahl;
    };
    Codeseite gewaehlt = Codeseite::Cp437;
    double besterAnteil = 0.5;
    for (Codeseite s : doppelt) {
        NamensDekodierer d(s);
        if (!liestSich(d))
            continue;
        int zeichen = 0;
        const int gebraeuchlich = GebraeuchlicheZeichen(s, namen, zeichen);
        const double anteil = zeichen > 0 ? double(gebraeuchlich) / zeichen : 0.0;
        if (anteil > besterAnteil || (anteil == besterAnteil && gewaehlt != Codeseite::Cp437 &&
                                      haeufige(s) > haeufige(gewaehlt))) {
            besterAnteil = anteil;
            gewaehlt = s;
        }
    }
    // Names from several code pages at once, or bytes of no name at all:
    // no reading is good, none is taken over 437.
    *sicher = gewaehlt != Codeseite::Cp437;
    return gewaehlt;
}
