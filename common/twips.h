#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <limits>

// Window and control geometry is worked out in twips: 15 twips make one
// device-independent pixel (96 dpi logical).
constexpr int TwipsProPixel = 15;

// Rounded to the nearest pixel, halves away from zero. Worked out in 64 bits
// so that any int converts (an RTF document may carry \li99999999999, which
// its reader caps at the largest int).
constexpr int Px(int twips) {
    const long long t = twips;
    return int(t >= 0 ? (t + TwipsProPixel / 2) / TwipsProPixel
                      : -((-t + TwipsProPixel / 2) / TwipsProPixel));
}
// Pixels beyond what twips in an int can hold give the largest twips value
// of that sign.
constexpr int Tw(int pixel) {
    const long long t = static_cast<long long>(pixel) * TwipsProPixel;
    return t > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
           : t < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                 : int(t);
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
