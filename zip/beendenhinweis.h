#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// The exit notice: shown while the temporary folder is cleaned, then the
// process ends.
class Beendenhinweis : public QDialog {
    Q_OBJECT
public:
    explicit Beendenhinweis(QWidget* eltern = nullptr);

    QLabel* Image1;
    QLabel* Label1;
    QTimer Timer1;

protected:
    // Neither Esc nor the window manager's close button dismisses the notice:
    // the exit it announces always completes.
    void reject() override {}
    void closeEvent(QCloseEvent* ereignis) override;

private:
    void Aufraeumen();
};

// Deletes every file directly inside `ordner`; sub-folders and the folder
// itself stay. A link is removed as a link, never followed.
void DateienLoeschen(const QString& ordner);
// Serves window messages until the clock passes to its next second.
void AufNaechsteSekundeWarten();
