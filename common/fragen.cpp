#include "fragen.h"

namespace {

// Used where no window system is there to ask (a program that did not
// install its dialogs): every question is answered with its cancel choice.
class NiemandFragen : public Fragen {
public:
    int Zeigen(const Meldung& meldung) override {
        return meldung.abbruch >= 0 ? meldung.abbruch : int(meldung.knoepfe.size()) - 1;
    }
    std::optional<QString> Eingabe(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString DateiOeffnen(const Dateiauswahl&) override { return {}; }
    QString DateiSpeichern(const Dateiauswahl&) override { return {}; }
};

Fragen* eingesetzt = nullptr;
int offen = 0;
std::function<void(bool)> beobachter;

// Announces a question for as long as it lives.
class Offen {
public:
    Offen() {
        if (offen++ == 0 && beobachter)
            beobachter(true);
    }
    ~Offen() {
        if (--offen == 0 && beobachter)
            beobachter(false);
    }
    Offen(const Offen&) = delete;
    Offen& operator=(const Offen&) = delete;
};

// What Aktuell() hands out: passes each question on to the installed seam,
// announced to the observer.
class Vermittler : public Fragen {
public:
    int Zeigen(const Meldung& meldung) override {
        Offen wache;
        return Ziel().Zeigen(meldung);
    }
    std::optional<QString> Eingabe(const QString& aufforderung, const QString& titel,
                                   const QString& vorgabe, bool verdeckt) override {
        Offen wache;
        return Ziel().Eingabe(aufforderung, titel, vorgabe, verdeckt);
    }
    QString DateiOeffnen(const Dateiauswahl& auswahl) override {
        Offen wache;
        return Ziel().DateiOeffnen(auswahl);
    }
    QString DateiSpeichern(const Dateiauswahl& auswahl) override {
        Offen wache;
        return Ziel().DateiSpeichern(auswahl);
    }

private:
    static Fragen& Ziel() {
        static NiemandFragen niemand;
        return eingesetzt ? *eingesetzt : niemand;
    }
};

} // namespace

void Fragen::Hinweis(const QString& text, const QString& titel, MeldungsSymbol symbol) {
    Zeigen({text, titel, symbol, {KnopfOk}, 0, 0});
}

bool Fragen::JaNein(const QString& text, const QString& titel, MeldungsSymbol symbol) {
    return Zeigen({text, titel, symbol, {KnopfJa, KnopfNein}, 0, 1}) == 0;
}

Fragen& Fragen::Aktuell() {
    static Vermittler vermittler;
    return vermittler;
}

void Fragen::Setzen(Fragen* neu) {
    eingesetzt = neu;
}

bool Fragen::FrageOffen() {
    return offen > 0;
}

void Fragen::FrageBeobachten(std::function<void(bool offen)> neu) {
    beobachter = std::move(neu);
}
