/*
 * Shows the problems collected during one call in a single error message, capped in length.
 */
#include "zip/komponente/komponentenrahmen.h"

#include "common/fragen.h"

void Probleme::Melden(const QString& einleitung) const {
    if (zeilen_.isEmpty())
        return;
    constexpr qsizetype Hoechstens = 40;
    QStringList sichtbar = zeilen_.mid(0, Hoechstens);
    // With 45 lines, 40 appear, followed by "… und 5 weitere.".
    if (zeilen_.size() > Hoechstens)
        sichtbar.append(QStringLiteral("… und %1 weitere.").arg(zeilen_.size() - Hoechstens));
    Fragen::Aktuell().Hinweis(einleitung + QStringLiteral("\n\n") + sichtbar.join(u'\n'),
                              Programmtitel, MeldungsSymbol::Fehler);
}
