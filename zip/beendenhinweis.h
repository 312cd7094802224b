#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The exit notice: shown while the program's leftovers are cleaned away,
// then the process ends. Half a second after it is made it asks for the
// clean-up, serves window messages until the next second of the clock
// begins, and says it is done.
class Beendenhinweis : public QDialog {
    Q_OBJECT
public:
    explicit Beendenhinweis(QWidget* eltern = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QTimer Timer1;

signals:
    void AufraeumenFaellig();
    // The process is to end now.
    void Fertig();

protected:
    // Neither Esc nor the window manager's close button dismisses the notice:
    // the exit it announces always completes.
    void reject() override {}
    void closeEvent(QCloseEvent* ereignis) override;

private:
    void Aufraeumen();
};

// Serves window messages until the clock passes to its next second.
void AufNaechsteSekundeWarten();
