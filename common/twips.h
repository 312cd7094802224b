#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Window and control geometry is worked out in twips: 15 twips make one
// device-independent pixel (96 dpi logical).
constexpr int TwipsProPixel = 15;

constexpr int Px(int twips) {
    return twips >= 0 ? (twips + TwipsProPixel / 2) / TwipsProPixel
                      : -((-twips + TwipsProPixel / 2) / TwipsProPixel);
}
constexpr int Tw(int pixel) {
    return pixel * TwipsProPixel;
}

constexpr QRect PxRect(int links, int oben, int breite, int hoehe) {
    return QRect(Px(links), Px(oben), Px(breite), Px(hoehe));
}
constexpr QSize PxSize(int breite, int hoehe) {
    return QSize(Px(breite), Px(hoehe));
}
constexpr QPoint PxPoint(int x, int y) {
    return QPoint(Px(x), Px(y));
}
