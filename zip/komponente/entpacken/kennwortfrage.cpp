#include "zip/komponente/entpacken/kennwortfrage.h"

#include "common/fragen.h"

std::optional<Schluessel> Kennwortfrage::SchluesselFuer(const ZentralEintrag& e,
                                                        const unsigned char* kopf) {
    if (abgebrochen_)
        return std::nullopt;
    bool falsch = false;
    for (;;) {
        if (!kennwort_ || falsch) {
            const QString aufforderung =
                falsch ? QStringLiteral("Das Kennwort war falsch.\nKennwort für „%1“:").arg(e.name)
                       : QStringLiteral("Kennwort für „%1“:").arg(e.name);
            kennwort_ = Fragen::Aktuell().Eingabe(aufforderung, QStringLiteral("Kennwort"),
                                                  QString(), true);
            if (!kennwort_) {
                abgebrochen_ = true;
                return std::nullopt;
            }
        }
        if (auto schluessel = SchluesselPruefen(e, kennwort_->toUtf8(), kopf))
            return schluessel;
        falsch = true;
    }
}
