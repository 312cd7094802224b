#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The window of long work: what is being done, a bar in thousandths, and
// "Abbrechen" where the work can be stopped. It has no timer of its own:
// its presenter decides when it is shown, hides it while a question is
// open, and keeps the input from the other windows while it is up. Escape
// and the close box count as "Abbrechen".
class Fortschrittsdialog : public QDialog {
    Q_OBJECT
public:
    Fortschrittsdialog(const QString& titel, bool abbrechbar, QWidget* eltern);

    void Stand(int tausendstel);
    void Beschriftung(const QString& text);
    int Wert() const;
    QPushButton* Abbrechenknopf() const { return abbrechen_; }

signals:
    // The user asked the work to stop (button, Escape or close box).
    void AbbrechenVerlangt();

protected:
    void reject() override;

private:
    QLabel* text_;
    QProgressBar* balken_;
    QPushButton* abbrechen_ = nullptr;
};
