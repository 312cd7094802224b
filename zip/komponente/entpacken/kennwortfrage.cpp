#include "zip/komponente/entpacken/kennwortfrage.h"

#include "common/fragen.h"

std::optional<Schluessel> Kennwortfrage::SchluesselFuer(const ZentralEintrag& e,
                                                        const unsigned char* kopf) {
    if (abgebrochen_)
        return std::nullopt;
    bool falsch = false;
    // The password was given for an earlier entry: one that does not fit
    // this one was not mistyped, this entry has a password of its own.
    bool vonVorher = kennwort_.has_value();
    for (;;) {
        if (!kennwort_ || falsch) {
            const QString aufforderung =
                !falsch ? QStringLiteral("Kennwort für „%1“:").arg(e.name)
                : vonVorher
                    ? QStringLiteral("Der Eintrag „%1“ hat ein eigenes Kennwort, das bisherige "
                                     "passt nicht.\nKennwort für „%1“:")
                          .arg(e.name)
                    : QStringLiteral("Das Kennwort war falsch.\nKennwort für „%1“:").arg(e.name);
            kennwort_ = Fragen::Aktuell().Eingabe(aufforderung, QStringLiteral("Kennwort"),
                                                  QString(), true);
            vonVorher = false;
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
