#pragma once

#include "bildflaeche.h"

#include <array>

class QLabel;

// The toolbar of a main window: the strip Picture1 with a shaded bottom edge,
// the panel Sym1 with its grip, six flat buttons Symb(0) … Symb(5) and the
// invisible colour sample Picture2.
class Symbolleiste : public Bildflaeche {
    Q_OBJECT
public:
    explicit Symbolleiste(QWidget* eltern = nullptr);

    Bildflaeche* Sym1() const { return sym1_; }
    Bildflaeche* Symb(int i) const { return symb_[size_t(i)]; }
    Bildflaeche* Picture2() const { return picture2_; }
    QLabel* Image1() const { return image1_; }

signals:
    // The pointer moved over, was pressed on, or was released over button i.
    void Bewegt(int i);
    void Gedrueckt(int i);
    void Losgelassen(int i);

private:
    Bildflaeche* sym1_;
    std::array<Bildflaeche*, 6> symb_{};
    QLabel* image1_;
    Bildflaeche* picture2_;
};

// Left edge of button Symb(i) in twips.
int SymbLinks(int i);
// The captions of the buttons' tooltips.
QString SymbTipp(int i);

// The panel colour of this run: button face raised by 8 per channel.
QColor Leistenfarbe();
// A colour with each channel moved by `schritt`, kept within 0…255.
QColor Kanaele(const QColor& farbe, int schritt);

// Gives the strips of both main windows the panel colour of this run and
// draws their grips; the first strip's colour sample and height decide.
void SymbolleisteFaerben(const std::array<Symbolleiste*, 2>& leisten);
// The shaded bottom edge of a strip.
void LeisteSchattieren(Symbolleiste& leiste);
// The frames round the buttons: none, raised (hovered) or sunken (pressed).
void RahmenLoeschen(Symbolleiste& leiste);
void RahmenErhaben(Symbolleiste& leiste, int i);
void RahmenVertieft(Symbolleiste& leiste, int i);
