#include "programmsymbol.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Karton(0xE3, 0x9B, 0x3A);
const QColor KartonHell(0xF6, 0xC2, 0x6E);
const QColor KartonDunkel(0xB8, 0x6F, 0x1C);
const QColor Rand(0x6B, 0x3E, 0x0E);
const QColor Band(0x2E, 0x3A, 0x4F);
const QColor Metall(0xE4, 0xE8, 0xEE);
const QColor MetallDunkel(0x8C, 0x96, 0xA4);

// The detailed drawing, in a 256 × 256 field.
void Gross(QPainter& p) {
    // Body of the box, lit from the top left.
    QLinearGradient licht(0, 80, 0, 236);
    licht.setColorAt(0, KartonHell);
    licht.setColorAt(1, Karton);
    p.setPen(QPen(Rand, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(licht);
    p.drawRoundedRect(QRectF(30, 84, 196, 150), 14, 14);

    // The lid, a little wider than the body.
    QLinearGradient deckel(0, 40, 0, 100);
    deckel.setColorAt(0, KartonHell);
    deckel.setColorAt(1, KartonDunkel);
    p.setBrush(deckel);
    p.drawRoundedRect(QRectF(18, 40, 220, 58), 12, 12);

    // The zipper's tape down the middle, from the lid's edge to the floor.
    const qreal mitte = 128;
    p.setPen(Qt::NoPen);
    p.setBrush(Band);
    p.drawRect(QRectF(mitte - 15, 44, 30, 186));

    // Teeth, left and right in turn.
    p.setBrush(Metall);
    for (int i = 0; i < 10; ++i) {
        const qreal y = 112 + i * 12;
        const bool links = i % 2 == 0;
        p.drawRoundedRect(QRectF(links ? mitte - 13 : mitte - 1, y, 14, 8), 2, 2);
    }

    // The slider at the top and its pull tab.
    p.setPen(QPen(MetallDunkel, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Metall);
    QPainterPath schieber;
    schieber.moveTo(mitte - 22, 62);
    schieber.lineTo(mitte + 22, 62);
    schieber.lineTo(mitte + 16, 102);
    schieber.lineTo(mitte - 16, 102);
    schieber.closeSubpath();
    p.drawPath(schieber);
    QPainterPath lasche;
    lasche.addRoundedRect(QRectF(mitte - 12, 96, 24, 48), 10, 10);
    lasche.addEllipse(QPointF(mitte, 128), 5, 5);
    p.setBrush(Metall);
    p.drawPath(lasche);

    // A strip of light along the lid's top edge.
    p.setPen(QPen(QColor(255, 255, 255, 120), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 50), QPointF(mitte - 26, 50));
    p.drawLine(QPointF(mitte + 26, 50), QPointF(224, 50));
}

// The plain drawing for the smallest size, in a 16 × 16 field on whole pixels.
void Klein(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Rand);
    p.setBrush(Karton);
    p.drawRect(2, 5, 11, 9);
    p.setBrush(KartonDunkel);
    p.drawRect(1, 2, 13, 3);
    p.fillRect(7, 3, 2, 11, Band);
    for (int y = 7; y < 14; y += 2)
        p.fillRect(y % 4 == 1 ? 7 : 8, y, 1, 1, Metall);
    p.fillRect(6, 2, 4, 3, Metall);
    p.fillRect(7, 5, 2, 2, MetallDunkel);
}

} // namespace

QImage ProgrammsymbolBild(int groesse) {
    QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    if (groesse <= 0)
        return bild;
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    if (groesse <= 20) {
        p.scale(groesse / 16.0, groesse / 16.0);
        Klein(p);
    } else {
        p.scale(groesse / 256.0, groesse / 256.0);
        Gross(p);
    }
    return bild;
}

QIcon Programmsymbol() {
    QIcon symbol;
    for (int groesse : {16, 32, 48, 256})
        symbol.addPixmap(QPixmap::fromImage(ProgrammsymbolBild(groesse)));
    return symbol;
}
