#pragma once

#include "hauptfenster.h"

// The main window in its windowed presentation.
class Fensterdarstellung : public Hauptfenster {
    Q_OBJECT
public:
    explicit Fensterdarstellung(EintragModell& eintraege);

    // The start timer: offers the open-archive dialog once after start.
    QTimer Timer1;
};
