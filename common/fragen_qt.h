#pragma once

#include "fragen.h"

#include <QFileDialog>
#include <memory>

// The questions asked with Qt's own dialogs, modal to the active window.
class QtFragen : public Fragen {
public:
    int Zeigen(const Meldung& meldung) override;
    std::optional<QString> Eingabe(const QString& aufforderung, const QString& titel,
                                   const QString& vorgabe, bool verdeckt) override;
    QString DateiOeffnen(const Dateiauswahl& auswahl) override;
    QString DateiSpeichern(const Dateiauswahl& auswahl) override;
};

// "ZIP-Archive (*.zip)|*.zip|Alle Dateien (*.*)|*.*" as Qt name filters: each
// label as written, then its patterns in parentheses, "*.*" standing for
// every name, with or without a dot ("Alle Dateien (*.*) (*)").
QStringList NamensFilter(const QString& filter);

// The file dialog of `auswahl`, not yet shown: the platform's own where there
// is one, else Qt's, with the labels of the filters as written.
std::unique_ptr<QFileDialog> DateiDialogBauen(const Dateiauswahl& auswahl,
                                              QFileDialog::AcceptMode modus, QWidget* eltern);
