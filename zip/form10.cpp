/*
 * Hosts the archive component and turns its signals into effects. Each reported entry becomes a
 * row at the top of the shared model. When the component's autoFortschritt is set, each stretch of
 * work gets an application-modal progress dialog, which Fortschritt fills and ArbeitEndet removes.
 */
#include "form10.h"

#include "eintragmodell.h"
#include "module1.h"

#include <QApplication>
#include <QProgressDialog>

Form10::Form10() {
    setObjectName(QStringLiteral("Form10"));
    connect(&zip1_, &ZipKomponente::ZipFileInformation, this, &Form10::Zip1_ZipFileInformation);
    connect(&zip1_, &ZipKomponente::ArbeitBeginnt, this, &Form10::ArbeitBeginnt);
    connect(&zip1_, &ZipKomponente::Fortschritt, this, &Form10::Fortschritt);
    connect(&zip1_, &ZipKomponente::ArbeitEndet, this, &Form10::ArbeitEndet);
}

void Form10::Zip1_ZipFileInformation(const ZipDateiInformation& info) {
    // One model serves both lists: the row appears at the top of each.
    Eintraege().ObenEinfuegen(info);
}

void Form10::ArbeitBeginnt(const QString& titel, bool abbrechbar) {
    if (!zip1_.autoFortschritt)
        return;
    // Any dialog left from an earlier run is dropped first; the QPointer is already null if that
    // dialog was deleted.
    delete fortschritt_;
    fortschritt_ = new QProgressDialog(QApplication::activeWindow());
    fortschritt_->setWindowTitle(titel);
    fortschritt_->setLabelText(titel);
    fortschritt_->setWindowModality(Qt::ApplicationModal);
    // Short work never shows a dialog, since it appears only after 400 ms. Without auto-close and
    // auto-reset, reaching 1000 leaves it up; only ArbeitEndet takes it down.
    fortschritt_->setMinimumDuration(400);
    fortschritt_->setAutoClose(false);
    fortschritt_->setAutoReset(false);
    fortschritt_->setRange(0, 1000);
    fortschritt_->setValue(0);
    if (abbrechbar) {
        fortschritt_->setCancelButtonText(QStringLiteral("Abbrechen"));
        connect(fortschritt_, &QProgressDialog::canceled, &zip1_, &ZipKomponente::Abbrechen);
    } else {
        fortschritt_->setCancelButton(nullptr);
    }
}

void Form10::Fortschritt(qint64 erledigt, qint64 gesamt, const QString& eintrag) {
    if (!fortschritt_)
        return;
    if (!eintrag.isEmpty())
        fortschritt_->setLabelText(eintrag);
    // The value is in thousandths of the total, capped at 1000: 250 done of 1000 gives 250, and a
    // total of 0 gives 0.
    fortschritt_->setValue(gesamt > 0 ? int(std::min<qint64>(1000, erledigt * 1000 / gesamt)) : 0);
}

void Form10::ArbeitEndet() {
    // Hidden at once: a window still shown would keep blocking the others
    // until the event loop gets round to deleting it.
    if (fortschritt_) {
        fortschritt_->hide();
        fortschritt_->deleteLater();
    }
    fortschritt_ = nullptr;
}
