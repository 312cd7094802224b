#pragma once

#include <QApplication>
#include <QFont>

// The application font at another point size for as long as it lives;
// widgets made meanwhile lay themselves out in it.
class Schriftgroesse {
public:
    explicit Schriftgroesse(int punkte) : vorher_(QApplication::font()), schrift(vorher_) {
        schrift.setPointSize(punkte);
        QApplication::setFont(schrift);
    }
    ~Schriftgroesse() { QApplication::setFont(vorher_); }
    Schriftgroesse(const Schriftgroesse&) = delete;
    Schriftgroesse& operator=(const Schriftgroesse&) = delete;

private:
    QFont vorher_;

public:
    QFont schrift;
};
