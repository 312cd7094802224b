#include "komponentenbindung.h"

#include "common/twips.h"
#include "eintragmodell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProgressDialog>
#include <limits>

Komponentenbindung::Komponentenbindung(EintragModell& eintraege) : eintraege_(eintraege) {
    setObjectName(QStringLiteral("Form10"));
    connect(&zip1_, &ZipKomponente::ZipFileInformation, this,
            &Komponentenbindung::Zip1_ZipFileInformation);
    connect(&zip1_, &ZipKomponente::VerzeichnisBeginnt, this,
            [this](qint64 anzahl, qint64 groesse) { eintraege_.Vormerken(anzahl, groesse); });
    connect(&zip1_, &ZipKomponente::ArbeitBeginnt, this, &Komponentenbindung::ArbeitBeginnt);
    connect(&zip1_, &ZipKomponente::Fortschritt, this, &Komponentenbindung::Fortschritt);
    connect(&zip1_, &ZipKomponente::ArbeitEndet, this, &Komponentenbindung::ArbeitEndet);
}

void Komponentenbindung::Zip1_ZipFileInformation(const ZipDateiInformation& info) {
    // One model serves both lists: the row appears at the top of each.
    eintraege_.ObenEinfuegen(info);
}

void Komponentenbindung::ArbeitBeginnt(const QString& titel, bool abbrechbar) {
    if (!zip1_.autoFortschritt)
        return;
    delete fortschritt_;
    // The window appears only once the work has run for a moment, and is
    // shown and repainted here: the work blocks the event loop, so
    // QProgressDialog's own timer would never fire.
    fortschritt_ = new QProgressDialog(QApplication::activeWindow());
    fortschritt_->setObjectName(QStringLiteral("Fortschritt"));
    fortschritt_->setWindowTitle(titel);
    fortschritt_->setLabelText(titel);
    fortschritt_->setWindowModality(Qt::ApplicationModal);
    fortschritt_->setMinimumDuration(std::numeric_limits<int>::max());
    fortschritt_->setAutoClose(false);
    fortschritt_->setAutoReset(false);
    fortschritt_->setRange(0, 1000);
    fortschritt_->setMinimumWidth(Px(5400));
    if (abbrechbar) {
        fortschritt_->setCancelButtonText(QStringLiteral("Abbrechen"));
        connect(fortschritt_, &QProgressDialog::canceled, &zip1_, &ZipKomponente::Abbrechen);
    } else {
        fortschritt_->setCancelButton(nullptr);
    }
    seitBeginn_.start();
    seitNachrichten_.start();
}

void Komponentenbindung::Fortschritt(qint64 erledigt, qint64 gesamt, const QString& eintrag) {
    if (!fortschritt_)
        return;
    const bool sichtbar = fortschritt_->isVisible();
    if (!sichtbar && seitBeginn_.elapsed() < anzeigeNach)
        return;
    // Repaints and the cancel button are served about 20 times a second;
    // more often would only slow the work down.
    if (sichtbar && seitNachrichten_.elapsed() < 50)
        return;
    if (!eintrag.isEmpty()) {
        const QFontMetrics masse(fortschritt_->font());
        fortschritt_->setLabelText(masse.elidedText(eintrag, Qt::ElideMiddle, Px(5000)));
    }
    fortschritt_->setValue(gesamt > 0 ? int(std::min<qint64>(1000, erledigt * 1000 / gesamt)) : 0);
    if (!sichtbar)
        fortschritt_->show();
    seitNachrichten_.start();
    QCoreApplication::processEvents();
}

void Komponentenbindung::ArbeitEndet() {
    // Hidden at once: a window still shown would keep blocking the others
    // until the event loop gets round to deleting it.
    if (fortschritt_) {
        fortschritt_->hide();
        fortschritt_->deleteLater();
    }
    fortschritt_ = nullptr;
}
