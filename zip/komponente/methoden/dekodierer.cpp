#include "zip/komponente/methoden/dekodierer.h"

#include "zip/komponente/gruende.h"
#include "zip/komponente/methoden/speicherbudget.h"

Dekodierer::~Dekodierer() {
    if (budget_ && gehalten_ > 0)
        budget_->Freigeben(gehalten_);
}

void Dekodierer::SpeicherTeilen(SpeicherBudget* budget, std::function<bool()> abbruch) {
    budget_ = budget;
    abbruch_ = std::move(abbruch);
}

bool Dekodierer::SpeicherHalten(const QString& methode, std::uint64_t bytes, QString* grund) {
    if (!budget_ || bytes <= gehalten_)
        return true;
    if (bytes > budget_->grenze()) {
        verweigert_ = true;
        *grund = GrundUeberBudget(methode, bytes, budget_->grenze());
        return false;
    }
    // Growing while holding: at once if there is room, else the share goes
    // back and the whole is asked for in turn (a holder that waited for
    // more while keeping its share could wait for another one doing the same).
    if (gehalten_ > 0 && budget_->SofortBelegen(bytes - gehalten_)) {
        gehalten_ = bytes;
        return true;
    }
    budget_->Freigeben(gehalten_);
    gehalten_ = 0;
    switch (budget_->Belegen(bytes, abbruch_)) {
    case SpeicherBudget::Antwort::Frei:
        gehalten_ = bytes;
        return true;
    case SpeicherBudget::Antwort::ZuGross:
        *grund = GrundUeberBudget(methode, bytes, budget_->grenze());
        break;
    case SpeicherBudget::Antwort::Abbruch:
        *grund = QStringLiteral("Abgebrochen.");
        break;
    }
    verweigert_ = true;
    return false;
}
