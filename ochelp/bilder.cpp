/*
 * Draws the help viewer's pictures with QPainter onto transparent pixmaps, each built afresh on
 * every call. Shapes sit on .5 coordinates so that one-pixel antialiased pens fall on pixel
 * centres. The active and normal toolbar pictures differ only in colour. Programmsymbol draws once
 * on a 32-unit grid and scales it to each icon size.
 */
#include "bilder.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Transparent, so only the drawn shapes show on any background.
QPixmap Leer(int breite, int hoehe) {
    QPixmap bild(breite, hoehe);
    bild.fill(Qt::transparent);
    return bild;
}

// A sheet of paper with a folded corner and a few text lines.
void Blatt(QPainter& p, const QRectF& r, const QColor& rand, const QColor& zeilen) {
    QPainterPath umriss;
    // The fold is 30% of the width, 3.3 pixels on the 11-wide sheets; text lines begin 2 below it
    // and repeat every 2.5 pixels.
    const qreal ecke = r.width() * 0.3;
    umriss.moveTo(r.topLeft());
    umriss.lineTo(r.right() - ecke, r.top());
    umriss.lineTo(r.right(), r.top() + ecke);
    umriss.lineTo(r.bottomRight());
    umriss.lineTo(r.bottomLeft());
    umriss.closeSubpath();
    p.setPen(QPen(rand, 1));
    p.setBrush(Qt::white);
    p.drawPath(umriss);
    // These two lines draw the crease of the folded corner.
    p.drawLine(QPointF(r.right() - ecke, r.top()), QPointF(r.right() - ecke, r.top() + ecke));
    p.drawLine(QPointF(r.right() - ecke, r.top() + ecke), QPointF(r.right(), r.top() + ecke));
    p.setPen(QPen(zeilen, 1));
    for (qreal y = r.top() + ecke + 2; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

} // namespace

QPixmap BildKopieren(bool aktiv) {
    QPixmap bild = Leer(25, 24);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rand = aktiv ? QColor(30, 70, 150) : QColor(90, 90, 90);
    const QColor zeilen = aktiv ? QColor(70, 130, 210) : QColor(150, 150, 150);
    Blatt(p, QRectF(3.5, 2.5, 11, 14), rand, zeilen);
    // The second sheet, 6 right and 5 down, is drawn last so it covers part of the first.
    Blatt(p, QRectF(9.5, 7.5, 11, 14), rand, zeilen);
    return bild;
}

QPixmap BildDrucken(bool aktiv) {
    QPixmap bild = Leer(25, 24);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rand = aktiv ? QColor(40, 40, 40) : QColor(90, 90, 90);
    const QColor koerper = aktiv ? QColor(120, 140, 170) : QColor(170, 170, 170);
    // Paper going in at the back.
    p.setPen(QPen(rand, 1));
    p.setBrush(Qt::white);
    // Drawn before the body so the body hides the paper's lower part.
    p.drawRect(QRectF(7.5, 2.5, 10, 7));
    // The printer's body.
    p.setBrush(koerper);
    p.drawRoundedRect(QRectF(2.5, 8.5, 20, 9), 2, 2);
    // The lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(aktiv ? QColor(40, 200, 60) : QColor(120, 120, 120));
    p.drawEllipse(QRectF(18, 10.5, 2.5, 2.5));
    // The printed page coming out at the front.
    p.setPen(QPen(rand, 1));
    p.setBrush(Qt::white);
    // Drawn after the body so the page lies in front of it.
    p.drawRect(QRectF(6.5, 14.5, 12, 7));
    p.setPen(QPen(aktiv ? QColor(70, 130, 210) : QColor(150, 150, 150), 1));
    p.drawLine(QPointF(8.5, 17), QPointF(16.5, 17));
    p.drawLine(QPointF(8.5, 19.5), QPointF(14.5, 19.5));
    return bild;
}

QPixmap BuchZeichnen() {
    QPixmap bild = Leer(16, 16);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    // Pages, then the cover, then the spine.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(250, 248, 235));
    p.drawRect(QRectF(4.5, 2.5, 10, 12));
    p.setPen(QPen(QColor(20, 40, 110), 1));
    p.setBrush(QColor(40, 90, 190));
    p.drawRect(QRectF(2.5, 1.5, 10, 12));
    p.setBrush(QColor(20, 50, 130));
    p.drawRect(QRectF(2.5, 1.5, 2, 12));
    p.setPen(QPen(QColor(230, 200, 80), 1));
    p.drawLine(QPointF(6, 5), QPointF(11, 5));
    return bild;
}

QPixmap NotizZeichnen() {
    QPixmap bild = Leer(16, 16);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 130, 40), 1));
    p.setBrush(QColor(255, 240, 130));
    p.drawRect(QRectF(2.5, 2.5, 11, 12));
    p.setPen(QPen(QColor(150, 130, 40), 1));
    for (qreal y = 6.5; y < 14; y += 2.5)
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    // The pin.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 40, 40));
    p.drawEllipse(QRectF(6, 0.5, 4, 4));
    return bild;
}

QIcon Programmsymbol() {
    QIcon symbol;
    for (int groesse : {16, 32, 48}) {
        QPixmap bild = Leer(groesse, groesse);
        QPainter p(&bild);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling lets one 32-unit design serve the 16, 32 and 48 pixel images; pen width and font
        // size shrink or grow with it.
        p.scale(groesse / 32.0, groesse / 32.0);
        p.setPen(QPen(QColor(20, 40, 110), 1.5));
        p.setBrush(QColor(40, 90, 190));
        p.drawRoundedRect(QRectF(5, 2, 22, 28), 2, 2);
        p.setBrush(QColor(20, 50, 130));
        p.drawRect(QRectF(5, 2, 4, 28));
        QFont schrift;
        schrift.setPixelSize(20);
        schrift.setBold(true);
        p.setFont(schrift);
        p.setPen(Qt::white);
        // The question mark is centred in the area to the right of the spine.
        p.drawText(QRectF(9, 2, 18, 28), Qt::AlignCenter, QStringLiteral("?"));
        // Ended before addPixmap, so the icon receives the finished drawing.
        p.end();
        symbol.addPixmap(bild);
    }
    return symbol;
}
