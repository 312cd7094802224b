#pragma once

#include "zip/komponente/zipkomponente.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <QProgressDialog>

class EintragModell;

// The hidden host of the archive component Zip1. Its event handler puts one
// row per entry into `eintraege`, which both lists show; while the component
// works long, it shows the component's progress.
class Komponentenbindung : public QWidget {
    Q_OBJECT
public:
    explicit Komponentenbindung(EintragModell& eintraege);

    ZipKomponente& Zip1() { return zip1_; }
    // The progress window of the running add or extract, if any.
    QProgressDialog* Fortschrittsfenster() const { return fortschritt_; }

    // How long work may run before its progress window appears (ms).
    int anzeigeNach = 400;

private:
    void Zip1_ZipFileInformation(const ZipDateiInformation& info);
    void ArbeitBeginnt(const QString& titel, bool abbrechbar);
    void Fortschritt(qint64 erledigt, qint64 gesamt, const QString& eintrag);
    void ArbeitEndet();

    EintragModell& eintraege_;
    ZipKomponente zip1_;
    QPointer<QProgressDialog> fortschritt_;
    QElapsedTimer seitBeginn_;
    QElapsedTimer seitNachrichten_;
};
