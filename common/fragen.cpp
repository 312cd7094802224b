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

} // namespace

void Fragen::Hinweis(const QString& text, const QString& titel, MeldungsSymbol symbol) {
    Zeigen({text, titel, symbol, {KnopfOk}, 0, 0});
}

bool Fragen::JaNein(const QString& text, const QString& titel, MeldungsSymbol symbol) {
    return Zeigen({text, titel, symbol, {KnopfJa, KnopfNein}, 0, 1}) == 0;
}

Fragen& Fragen::Aktuell() {
    static NiemandFragen niemand;
    return eingesetzt ? *eingesetzt : niemand;
}

void Fragen::Setzen(Fragen* neu) {
    eingesetzt = neu;
}
