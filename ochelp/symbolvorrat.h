#pragma once

#include <QPixmap>
#include <array>

// The store of the toolbar images; never shown. sym(i) holds the normal
// image of button i, symc(i) its active image (hovered or pressed):
// 0 "Kopieren", 1 "Drucken".
class Symbolvorrat {
public:
    Symbolvorrat();
    const QPixmap& sym(int i) const { return normal.at(i); }
    const QPixmap& symc(int i) const { return aktiv.at(i); }

private:
    std::array<QPixmap, 2> normal;
    std::array<QPixmap, 2> aktiv;
};
