#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box with a persistent drawing surface: what is drawn stays in an
// image of the box's size until it is cleared, and painting shows that image.
// Coordinates are in twips relative to the box's inner area.
class Bildflaeche : public QWidget {
    Q_OBJECT
public:
    explicit Bildflaeche(QWidget* eltern = nullptr);

    QColor Hintergrund() const { return hintergrund_; }
    // Sets the back colour and clears the surface to it.
    void HintergrundSetzen(const QColor& farbe);
    // Removes every drawing: the surface shows its plain back colour (and its
    // picture, if it has one).
    void Loeschen();
    // A line whose end point is not painted, as GDI draws lines.
    void Linie(int x1, int y1, int x2, int y2, const QColor& farbe);
    // A rectangle from corner to corner, both corners included.
    void Kasten(int x1, int y1, int x2, int y2, const QColor& farbe, bool gefuellt);
    // The colour of the surface at a point.
    QColor Punkt(int x, int y) const;
    // A picture drawn at the top left corner, below all drawings.
    void BildSetzen(const QPixmap& bild);

    const QImage& Flaeche() const { return flaeche_; }
    // Keeps the surface at least this large, so that drawings beyond the
    // box's current size are still there when it grows.
    void MindestgroesseSetzen(const QSize& groesse);

signals:
    void MausBewegt(QMouseEvent* ereignis);
    void MausGedrueckt(QMouseEvent* ereignis);
    void MausLosgelassen(QMouseEvent* ereignis);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override { emit MausBewegt(e); }
    void mousePressEvent(QMouseEvent* e) override { emit MausGedrueckt(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { emit MausLosgelassen(e); }
    // The second click of a double click arrives as this event, which Qt
    // would hand on as a second press: it is none.
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Grundieren();

    QColor hintergrund_;
    QImage flaeche_;
    QPixmap bild_;
    QSize mindestens_{1, 1};
};
