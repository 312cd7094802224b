#include "komponentenbindung.h"

#include "common/fragen.h"
#include "common/twips.h"
#include "eintragmodell.h"
#include "fortschrittsdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>

namespace {

// The presenter that hears of questions: the host made last.
Komponentenbindung* hoerer = nullptr;

// The window in front, which the progress window belongs to.
QWidget* Vorderstes() {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* aktiv = QApplication::activeWindow(); aktiv && aktiv->isVisible())
        return aktiv;
    return nullptr;
}

} // namespace

Komponentenbindung::Komponentenbindung(EintragModell& eintraege) : eintraege_(eintraege) {
    setObjectName(QStringLiteral("Form10"));
    connect(&zip1_, &ZipKomponente::ZipFileInformation, this,
            &Komponentenbindung::Zip1_ZipFileInformation);
    connect(&zip1_, &ZipKomponente::VerzeichnisBeginnt, this,
            [this](qint64 anzahl, qint64 groesse) { eintraege_.Vormerken(anzahl, groesse); });
    connect(&zip1_, &ZipKomponente::ArbeitBeginnt, this, &Komponentenbindung::ArbeitAnzeigen);
    connect(&zip1_, &ZipKomponente::Fortschritt, this, &Komponentenbindung::StandAnzeigen);
    connect(&zip1_, &ZipKomponente::ArbeitEndet, this, &Komponentenbindung::ArbeitAbschliessen);
    hoerer = this;
    Fragen::FrageBeobachten([](bool offen) {
        if (hoerer)
            hoerer->FrageWechsel(offen);
    });
}

Komponentenbindung::~Komponentenbindung() {
    if (hoerer == this)
        hoerer = nullptr;
    delete fortschritt_;
}

void Komponentenbindung::Zip1_ZipFileInformation(const ZipDateiInformation& info) {
    // One model serves both lists: the row appears at the top of each.
    eintraege_.ObenEinfuegen(info);
}

void Komponentenbindung::ArbeitAnzeigen(const QString& titel, bool abbrechbar) {
    if (!zip1_.autoFortschritt)
        return;
    delete fortschritt_;
    vorher_ = Vorderstes();
    fortschritt_ = new Fortschrittsdialog(titel, abbrechbar, vorher_);
    if (abbrechbar)
        connect(fortschritt_, &Fortschrittsdialog::AbbrechenVerlangt, &zip1_,
                &ZipKomponente::Abbrechen);
    schliessenVerlangt_ = false;
    qApp->installEventFilter(this);
    seitBeginn_.start();
    seitNachrichten_.start();
}

void Komponentenbindung::StandAnzeigen(qint64 erledigt, qint64 gesamt, const QString& eintrag) {
    // While a question is open it has the input; the window waits.
    if (!fortschritt_ || frageOffen_)
        return;
    const bool sichtbar = fortschritt_->isVisible();
    if (!sichtbar && seitBeginn_.elapsed() < anzeigeNach)
        return;
    // Repaints and the buttons are served about 20 times a second; more
    // often would only slow the work down.
    if (sichtbar && seitNachrichten_.elapsed() < 50)
        return;
    if (!eintrag.isEmpty()) {
        const QFontMetrics masse(fortschritt_->font());
        fortschritt_->Beschriftung(masse.elidedText(eintrag, Qt::ElideMiddle, Px(5000)));
    }
    fortschritt_->Stand(gesamt > 0 ? int(std::min<qint64>(1000, erledigt * 1000 / gesamt)) : 0);
    if (!sichtbar) {
        fortschritt_->show();
        fortschritt_->raise();
        fortschritt_->activateWindow();
    }
    seitNachrichten_.start();
    QCoreApplication::processEvents();
}

void Komponentenbindung::ArbeitAbschliessen() {
    qApp->removeEventFilter(this);
    // Hidden at once: a window still shown would keep blocking the others
    // until the event loop gets round to deleting it. The window in front
    // before takes the keyboard again, so that a message after the work
    // gets it too.
    if (fortschritt_) {
        const bool warSichtbar = fortschritt_->isVisible();
        fortschritt_->hide();
        fortschritt_->deleteLater();
        if (warSichtbar && vorher_ && vorher_->isVisible())
            vorher_->activateWindow();
    }
    fortschritt_ = nullptr;
    if (schliessenVerlangt_) {
        schliessenVerlangt_ = false;
        emit SchliessenNachArbeit();
    }
}

bool Komponentenbindung::eventFilter(QObject* ziel, QEvent* ereignis) {
    // Only while the progress window is up; a question holds back the
    // input itself (it is modal), and before the window appears no event
    // is served at all.
    if (!fortschritt_ || !fortschritt_->isVisible() || frageOffen_ || !ziel->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(ziel);
    if (widget->window() == fortschritt_)
        return false;
    switch (ereignis->type()) {
    case QEvent::Close:
        // Closing a main window ends the program: the work stops first, at
        // its next safe point, and the program ends once it has.
        if (widget->isWindow() && widget->windowType() == Qt::Window) {
            schliessenVerlangt_ = true;
            zip1_.Abbrechen();
            ereignis->ignore();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true; // the other windows wait for the work
    default:
        return false;
    }
}

void Komponentenbindung::FrageWechsel(bool offen) {
    frageOffen_ = offen;
    if (!fortschritt_)
        return;
    if (offen) {
        // Hidden, not just covered: an application-modal window shown
        // over the question would take its clicks and keys.
        fortschritt_->hide();
    } else {
        // Work that goes on after the answer shows its window again only
        // after the delay.
        seitBeginn_.start();
    }
}
