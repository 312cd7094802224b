#pragma once

#include "hauptfenster.h"

// The main window in its full-screen presentation: maximised, without
// caption, frame and window buttons.
class Vollbilddarstellung : public Hauptfenster {
    Q_OBJECT
public:
    explicit Vollbilddarstellung(EintragModell& eintraege);

    // Shows the window maximised; where no window manager maximises it, it
    // takes the screen's available area itself.
    void VollbildZeigen();

    // One-shot layout after the window is shown.
    QTimer Timer1;
    // One-shot repeat of the strip shading after loading.
    QTimer Timer2;

signals:
    // Timer1 has run out: both main windows' lists are to be laid out.
    void AnordnenFaellig();
};
