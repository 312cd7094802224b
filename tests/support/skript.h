#pragma once

#include "common/fragen.h"
#include "common/prozesse.h"

#include <QList>
#include <QQueue>
#include <QUrl>
#include <QVariant>
#include <functional>

// Scripted stand-ins for the question seam and for process start. A test
// queues the answers it wants; every question and every start is recorded.

struct GestellteFrage {
    enum Art { Meldung, Eingabe, Oeffnen, Speichern } art = Meldung;
    QString text; // message text or input prompt
    QString titel;
    MeldungsSymbol symbol = MeldungsSymbol::Keins;
    QStringList knoepfe;
    QString vorgabe; // proposed input text
    bool verdeckt = false;
    Dateiauswahl auswahl;
};

class SkriptFragen : public Fragen {
public:
    SkriptFragen() { Fragen::Setzen(this); }
    ~SkriptFragen() override { Fragen::Setzen(nullptr); }

    // Answers, taken in order. A message box takes a button index, an input
    // box a text or nullopt (cancel), a file dialog a path or "" (cancel).
    QQueue<int> knopfAntworten;
    QQueue<std::optional<QString>> eingabeAntworten;
    QQueue<QString> dateiAntworten;
    // Called once a question is recorded, before it is answered (a test
    // can look at the windows while the box would be open).
    std::function<void(const GestellteFrage&)> beimFragen;

    QList<GestellteFrage> gestellt;

    int Zeigen(const ::Meldung& meldung) override;
    std::optional<QString> Eingabe(const QString& aufforderung, const QString& titel,
                                   const QString& vorgabe, bool verdeckt) override;
    QString DateiOeffnen(const Dateiauswahl& auswahl) override;
    QString DateiSpeichern(const Dateiauswahl& auswahl) override;
};

struct GestarteterProzess {
    QString programm;
    QStringList argumente;
};

class SkriptProzesse : public Prozesse {
public:
    SkriptProzesse() { Prozesse::Setzen(this); }
    ~SkriptProzesse() override { Prozesse::Setzen(nullptr); }

    bool startenGelingt = true;
    bool oeffnenGelingt = true;
    QList<GestarteterProzess> gestartet;
    QList<QUrl> geoeffnet;

    bool Starten(const QString& programm, const QStringList& argumente) override {
        gestartet.append({programm, argumente});
        return startenGelingt;
    }
    bool Oeffnen(const QUrl& ziel) override {
        geoeffnet.append(ziel);
        return oeffnenGelingt;
    }
};

// Empties the settings store of the application (tests run with their own
// XDG_CONFIG_HOME, set by CTest).
void EinstellungenLeeren();
