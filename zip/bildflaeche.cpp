/*
 * Keeps every drawing in an off-screen RGB32 image that paintEvent copies onto the widget. Each
 * drawing call converts twips with Px, paints into that image and schedules a repaint. Grundieren
 * rebuilds the image from the back colour and the picture, so clearing, a new colour, picture or
 * minimum size all discard drawings, while a resize copies them over.
 */
#include "bildflaeche.h"

#include "common/twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

Bildflaeche::Bildflaeche(QWidget* eltern) : QWidget(eltern) {
    hintergrund_ = palette().color(QPalette::Button);
    setMouseTracking(true);
    Grundieren();
}

void Bildflaeche::Grundieren() {
    // The image is never smaller than mindestens_, which is at least 1x1, so it is never empty.
    flaeche_ = QImage(size().expandedTo(mindestens_), QImage::Format_RGB32);
    flaeche_.fill(hintergrund_);
    if (!bild_.isNull()) {
        QPainter maler(&flaeche_);
        maler.drawPixmap(0, 0, bild_);
    }
}

void Bildflaeche::HintergrundSetzen(const QColor& farbe) {
    hintergrund_ = farbe;
    Loeschen();
}

void Bildflaeche::Loeschen() {
    Grundieren();
    update();
}

void Bildflaeche::BildSetzen(const QPixmap& bild) {
    bild_ = bild;
    Loeschen();
}

void Bildflaeche::Linie(int x1, int y1, int x2, int y2, const QColor& farbe) {
    QPoint a(Px(x1), Px(y1));
    QPoint b(Px(x2), Px(y2));
    // A zero-length line paints nothing, as stepping back would leave one pixel.
    if (a == b)
        return;
    // The end point stays unpainted: step back one pixel towards the start.
    const int dx = b.x() - a.x();
    const int dy = b.y() - a.y();
    // Steps back along the longer axis: from (0,0) to (10,3), dx is 10 and dy is 3, so the line
    // ends at (9,3).
    if (std::abs(dx) >= std::abs(dy))
        b.rx() -= dx > 0 ? 1 : -1;
    else
        b.ry() -= dy > 0 ? 1 : -1;
    QPainter maler(&flaeche_);
    // Width 0 gives a one-pixel cosmetic pen.
    maler.setPen(QPen(farbe, 0));
    maler.drawLine(a, b);
    update();
}

void Bildflaeche::Kasten(int x1, int y1, int x2, int y2, const QColor& farbe, bool gefuellt) {
    // Normalized, so the corners may come in either order; both the fill and the four outline
    // lines include the right and bottom edges.
    const QRect r = QRect(QPoint(Px(x1), Px(y1)), QPoint(Px(x2), Px(y2))).normalized();
    QPainter maler(&flaeche_);
    if (gefuellt) {
        maler.fillRect(r, farbe);
    } else {
        maler.setPen(QPen(farbe, 0));
        maler.drawLine(r.topLeft(), r.topRight());
        maler.drawLine(r.bottomLeft(), r.bottomRight());
        maler.drawLine(r.topLeft(), r.bottomLeft());
        maler.drawLine(r.topRight(), r.bottomRight());
    }
    update();
}

QColor Bildflaeche::Punkt(int x, int y) const {
    const QPoint p(Px(x), Px(y));
    // Points outside the image report the back colour.
    if (!flaeche_.rect().contains(p))
        return hintergrund_;
    return flaeche_.pixelColor(p);
}

void Bildflaeche::paintEvent(QPaintEvent*) {
    QPainter maler(this);
    maler.drawImage(0, 0, flaeche_);
}

void Bildflaeche::resizeEvent(QResizeEvent* ereignis) {
    // A grown surface keeps what was drawn and shows back colour in the new part.
    const QSize groesse = ereignis->size().expandedTo(mindestens_);
    if (groesse == flaeche_.size())
        return;
    // When shrinking, drawings beyond the new size are cut off, unless the minimum size keeps
    // them.
    QImage neu(groesse, QImage::Format_RGB32);
    neu.fill(hintergrund_);
    QPainter maler(&neu);
    maler.drawImage(0, 0, flaeche_);
    flaeche_ = neu;
}

void Bildflaeche::MindestgroesseSetzen(const QSize& groesse) {
    mindestens_ = groesse.expandedTo(QSize(1, 1));
    Loeschen();
}

void Bildflaeche::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}
