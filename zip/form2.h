#pragma once

#include "hauptfenster.h"

// The main window in its full-screen presentation: maximised, without
// caption and window buttons.
class Form2 : public Hauptfenster {
    Q_OBJECT
public:
    Form2();

    // One-shot layout after the window is shown.
    QTimer Timer1;
    // One-shot repeat of the strip shading after loading.
    QTimer Timer2;

protected:
    void closeEvent(QCloseEvent* ereignis) override;
};
