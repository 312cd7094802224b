// The selection commands: select all, select or deselect by mask.
#include "befehle.h"
#include "common/fragen.h"
#include "eintragliste.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "vollbilddarstellung.h"

#include <numeric>

void AllesAuswaehlen() {
    const int n = fensterdarstellung().ListView1()->Anzahl();
    QList<int> alle(n);
    std::iota(alle.begin(), alle.end(), 0);
    fensterdarstellung().ListView1()->Auswaehlen(alle, true);
    vollbilddarstellung().ListView1()->Auswaehlen(alle, true);
}

void GruppeMarkieren(bool ausgewaehlt) {
    const std::optional<QString> antwort = Fragen::Aktuell().Eingabe(
        QStringLiteral("Maske:"), QStringLiteral("Gruppe auswählen"), QStringLiteral("*.*"));
    if (!antwort || antwort->isEmpty())
        return;
    // Stars are dropped; every other character stands for itself.
    QString maske = *antwort;
    maske.remove(QLatin1Char('*'));
    // "*.*" selects every entry first, also those without a dot. The deselect
    // command has no such step: it deselects the names with a dot after the
    // first character and leaves the others as they are.
    if (ausgewaehlt && maske == QLatin1String("."))
        AllesAuswaehlen();
    EintragListe* liste1 = fensterdarstellung().ListView1();
    const int n = liste1->Anzahl();
    QList<int> treffer;
    for (int i = 0; i < n && !maske.isEmpty(); ++i) {
        // A match counts from the name's second character on.
        if (liste1->Text(i).indexOf(maske, 0, Qt::CaseInsensitive) > 0)
            treffer.append(i);
    }
    liste1->Auswaehlen(treffer, ausgewaehlt);
    vollbilddarstellung().ListView1()->Auswaehlen(treffer, ausgewaehlt);
}
