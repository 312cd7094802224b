#pragma once

#include "komponente/zipkomponente.h"

#include <QPointer>
#include <QWidget>

class QProgressDialog;

// The hidden host of the archive component Zip1. Its event handler puts one
// row per entry into both lists; while the component works long, it shows
// the component's progress.
class Form10 : public QWidget {
    Q_OBJECT
public:
    Form10();

    ZipKomponente& Zip1() { return zip1_; }

private:
    void Zip1_ZipFileInformation(const ZipDateiInformation& info);
    void ArbeitBeginnt(const QString& titel, bool abbrechbar);
    void Fortschritt(qint64 erledigt, qint64 gesamt, const QString& eintrag);
    void ArbeitEndet();

    ZipKomponente zip1_;
    QPointer<QProgressDialog> fortschritt_;
};
