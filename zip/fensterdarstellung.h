#pragma once

#include "hauptfenster.h"

// The main window in its windowed presentation.
class Fensterdarstellung : public Hauptfenster {
    Q_OBJECT
public:
    Fensterdarstellung();

    // The start timer: offers the open-archive dialog once after start.
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* ereignis) override;
};
