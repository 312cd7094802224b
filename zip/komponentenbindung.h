#pragma once

#include "komponente/zipkomponente.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <QProgressDialog>

// The hidden host of the archive component Zip1. Its event handler puts one
// row per entry into both lists; while the component works long, it shows
// the component's progress.
class Komponentenbindung : public QWidget {
    Q_OBJECT
public:
    Komponentenbindung();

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

    ZipKomponente zip1_;
    QPointer<QProgressDialog> fortschritt_;
    QElapsedTimer seitBeginn_;
    QElapsedTimer seitNachrichten_;
};
