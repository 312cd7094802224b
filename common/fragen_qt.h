#pragma once

#include "fragen.h"

// The questions asked with Qt's own dialogs, modal to the active window.
class QtFragen : public Fragen {
public:
    int Zeigen(const Meldung& meldung) override;
    std::optional<QString> Eingabe(const QString& aufforderung, const QString& titel,
                                   const QString& vorgabe, bool verdeckt) override;
    QString DateiOeffnen(const Dateiauswahl& auswahl) override;
    QString DateiSpeichern(const Dateiauswahl& auswahl) override;
};

// "ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*" as Qt name filters; the
// pattern "*.*" stands for every name, with or without a dot.
QStringList NamensFilter(const QString& filter);
