#pragma once

#include "hauptfenster.h"

// The main window in its windowed presentation.
class Form1 : public Hauptfenster {
    Q_OBJECT
public:
    Form1();

    // The start timer: offers the open-archive dialog once after start.
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* ereignis) override;
};
