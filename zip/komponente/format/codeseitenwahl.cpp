#include "zip/komponente/format/codeseitenwahl.h"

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

Codeseite CodeseiteWaehlen(const QList<QByteArray>& namen) {
    if (namen.isEmpty())
        return Codeseite::Cp437;
    const Antwort antwort = AusDetektor(DetektorUrteil(namen));
    QString text;
    const auto lesen = [&](NamensDekodierer& d, const QByteArray& name) {
        return d.InCodeseite(reinterpret_cast<const unsigned char*>(name.constData()),
                             std::size_t(name.size()), text);
    };

    if (antwort.gefunden && Doppelbyte(antwort.seite)) {
        NamensDekodierer d(antwort.seite);
        if (std::all_of(namen.begin(), namen.end(),
                        [&](const QByteArray& name) { return lesen(d, name); }))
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
    Codeseite beste = Codeseite::Cp437;
    int wenigste = -1, anzahl = 0;
    for (Codeseite s : reihe) {
        NamensDekodierer d(s);
        int auffaellig = 0;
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
    // Names from several code pages at once, or bytes of no name at all:
    // no reading is good, none is taken over 437. One odd character in
    // twenty is allowed (a sign such as "©" or "№" in a name).
    return wenigste * 20 <= anzahl ? beste : Codeseite::Cp437;
}
