#pragma once

#include "zip/komponente/zipkomponente.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class EintragModell;
#include "fortschrittsdialog.h"

// The hidden host of the archive component Zip1 and the one presenter of
// its long work. Its event handler puts one row per entry into `eintraege`,
// which both lists show. While the component works long, it shows the
// progress window after a short delay, but only while no question is open:
// a question hides the window until it is answered, so that the question
// takes the mouse and the keyboard. Each report of progress is where the
// window's events are served (the work runs on this thread); "Abbrechen",
// Escape and the window's close box ask the component to stop. While the
// window is up, the other windows take no input; a request to close one of
// them stops the work too, and once it has ended SchliessenNachArbeit is
// emitted, so that the program can end then.
class Komponentenbindung : public QWidget {
    Q_OBJECT
public:
    explicit Komponentenbindung(EintragModell& eintraege);
    ~Komponentenbindung() override;

    ZipKomponente& Zip1() { return zip1_; }
    // The progress window of the running work, if any (shown or not yet).
    Fortschrittsdialog* Fortschrittsfenster() const { return fortschritt_; }

    // How long work may run before its progress window appears (ms), and
    // again after a question was answered.
    int anzeigeNach = 400;

signals:
    // A window was asked to close while work ran: the work was stopped and
    // has ended now.
    void SchliessenNachArbeit();

protected:
    bool eventFilter(QObject* ziel, QEvent* ereignis) override;

private:
    void Zip1_ZipFileInformation(const ZipDateiInformation& info);
    void ArbeitAnzeigen(const QString& titel, bool abbrechbar);
    void StandAnzeigen(qint64 erledigt, qint64 gesamt, const QString& eintrag);
    void ArbeitAbschliessen();
    void FrageWechsel(bool offen);

    EintragModell& eintraege_;
    ZipKomponente zip1_;
    QPointer<Fortschrittsdialog> fortschritt_;
    // The window in front when the work began: it gets the focus back.
    QPointer<QWidget> vorher_;
    QElapsedTimer seitBeginn_;
    QElapsedTimer seitNachrichten_;
    bool frageOffen_ = false;
    bool schliessenVerlangt_ = false;
};
