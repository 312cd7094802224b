/*
 * Scripted answers for the question seam: each override records the question in `gestellt`, calls
 * `beimFragen` if one is set, then takes the next answer of its kind from the matching queue. An
 * empty queue answers like a cancel. EinstellungenLeeren empties the application's user settings
 * store.
 */
#include "skript.h"

#include "common/einstellungen.h"

#include <QSettings>

namespace {
// An empty queue yields `sonst`, so a question the test did not script is answered with the
// caller's default.
template <typename T> T Naechste(QQueue<T>& schlange, T sonst) {
    return schlange.isEmpty() ? sonst : schlange.dequeue();
}

GestellteFrage Neu(GestellteFrage::Art art, const QString& text, const QString& titel) {
    GestellteFrage frage;
    frage.art = art;
    frage.text = text;
    frage.titel = titel;
    return frage;
}
} // namespace

int SkriptFragen::Zeigen(const ::Meldung& meldung) {
    GestellteFrage frage = Neu(GestellteFrage::Meldung, meldung.text, meldung.titel);
    frage.symbol = meldung.symbol;
    frage.knoepfe = meldung.knoepfe;
    gestellt.append(frage);
    if (beimFragen)
        beimFragen(frage);
    // The message's own `abbruch` index wins when it is not negative; otherwise the last button is
    // pressed, e.g. three buttons give index 2.
    const int abbruch = meldung.abbruch >= 0 ? meldung.abbruch : int(meldung.knoepfe.size()) - 1;
    return Naechste(knopfAntworten, abbruch);
}

std::optional<QString> SkriptFragen::Eingabe(const QString& aufforderung, const QString& titel,
                                             const QString& vorgabe, bool verdeckt) {
    GestellteFrage frage = Neu(GestellteFrage::Eingabe, aufforderung, titel);
    frage.vorgabe = vorgabe;
    frage.verdeckt = verdeckt;
    gestellt.append(frage);
    if (beimFragen)
        beimFragen(frage);
    return Naechste<std::optional<QString>>(eingabeAntworten, std::nullopt);
}

QString SkriptFragen::DateiOeffnen(const Dateiauswahl& auswahl) {
    GestellteFrage frage = Neu(GestellteFrage::Oeffnen, {}, auswahl.titel);
    frage.auswahl = auswahl;
    gestellt.append(frage);
    if (beimFragen)
        beimFragen(frage);
    // Open and save dialogs dequeue from the one `dateiAntworten` queue, so answers are used in
    // the order the dialogs appear, whatever their kind.
    return Naechste(dateiAntworten, QString());
}

QString SkriptFragen::DateiSpeichern(const Dateiauswahl& auswahl) {
    GestellteFrage frage = Neu(GestellteFrage::Speichern, {}, auswahl.titel);
    frage.auswahl = auswahl;
    gestellt.append(frage);
    if (beimFragen)
        beimFragen(frage);
    return Naechste(dateiAntworten, QString());
}

void EinstellungenLeeren() {
    QSettings speicher(QSettings::NativeFormat, QSettings::UserScope, Anwendung);
    speicher.clear();
    speicher.sync();
}
