#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The one seam for modal questions: message boxes, the input box and the
// file dialogs. Production code (windows and the archive component) asks
// through `Fragen::Aktuell()`; the programs install the Qt dialogs at start,
// tests install a scripted stand-in that records each question and gives the
// answer the test chose.

enum class MeldungsSymbol { Keins, Information, Frage, Warnung, Fehler };

struct Meldung {
    QString text;
    QString titel;
    MeldungsSymbol symbol = MeldungsSymbol::Keins;
    QStringList knoepfe; // captions, left to right
    int standard = 0;    // button of Enter
    int abbruch = -1;    // what closing the box counts as; -1: the last button
};

struct Dateiauswahl {
    QString titel;
    // Pairs of label and pattern list, "ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*".
    QString filter;
    QString standardEndung; // appended to a name typed without one, e.g. "zip"
    bool mussExistieren = false;
};

class Fragen {
public:
    virtual ~Fragen() = default;

    // Shows a message box; the index of the chosen button in `knoepfe`.
    virtual int Zeigen(const Meldung& meldung) = 0;
    // An input box; nullopt when cancelled. `verdeckt` hides what is typed.
    virtual std::optional<QString> Eingabe(const QString& aufforderung, const QString& titel,
                                           const QString& vorgabe, bool verdeckt = false) = 0;
    // File dialogs; the chosen path, or an empty text when cancelled.
    virtual QString DateiOeffnen(const Dateiauswahl& auswahl) = 0;
    virtual QString DateiSpeichern(const Dateiauswahl& auswahl) = 0;

    // Convenience forms of `Zeigen`.
    void Hinweis(const QString& text, const QString& titel, MeldungsSymbol symbol);
    bool JaNein(const QString& text, const QString& titel, MeldungsSymbol symbol);

    // The installed seam. Every question asked through it is announced to
    // the observer (FrageBeobachten) before it is shown and after it is
    // answered, whoever answers it.
    static Fragen& Aktuell();
    // Installs `neu` (not owned); nullptr goes back to a stand-in that asks
    // nobody and always takes the cautious answer.
    static void Setzen(Fragen* neu);
    // Whether a question asked through Aktuell() is open now.
    static bool FrageOffen();
    // `beobachter(true)` runs right before a question is shown, and
    // `beobachter(false)` right after it was answered: whoever shows
    // progress meanwhile hides it, so that the question takes the input.
    // One observer; an empty function removes it.
    static void FrageBeobachten(std::function<void(bool offen)> beobachter);
};

inline const QString KnopfOk = QStringLiteral("OK");
inline const QString KnopfJa = QStringLiteral("&Ja");
inline const QString KnopfNein = QStringLiteral("&Nein");
inline const QString Programmtitel = QStringLiteral("Quarnel 4.0");
