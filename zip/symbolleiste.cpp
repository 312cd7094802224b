/*
 * Builds the toolbar strip and draws on it. The constructor lays out, in twips, the panel Sym1,
 * the drag label Image1, six picture buttons and the hidden colour sample Picture2, and re-emits
 * each button's mouse signals with its index. The free functions then paint through Bildflaeche's
 * drawing calls: button frames go on Sym1 around a button's twip rectangle, and the shading goes
 * on the strip itself. SymbolleisteFaerben must run before RahmenLoeschen, since it sets the
 * file-wide panel colour that erasing fills with.
 */
#include "symbolleiste.h"

#include "common/twips.h"
#include "symbole.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

namespace {

// Left edges in twips, indexed by button number rather than screen order: button 2 sits leftmost
// at 240.
constexpr int Links[6] = {600, 960, 240, 1320, 1680, 2040};
const char* const Tipps[6] = {"Archiv öffnen",     "Dateien hinzufügen", "Neues Archiv erstellen",
                              "Dateien entpacken", "Datei betrachten",   "Hilfe"};
// Top of every button in twips; the frame lines reach 30 above it.
constexpr int SymbOben = 60;

// Invalid until SymbolleisteFaerben sets it; Leistenfarbe() and RahmenLoeschen read it.
QColor leistenfarbe;

QColor Hervorhebung() {
    return QApplication::palette().color(QPalette::Light);
}
QColor Schatten() {
    return QApplication::palette().color(QPalette::Dark);
}
QColor Fensterfarbe() {
    return QApplication::palette().color(QPalette::Base);
}

// Raised or sunken frame round button i: `aussen` for the outline, `innen`
// for the bottom and right edges drawn over it.
void Rahmen(Symbolleiste& leiste, int i, const QColor& aussen, const QColor& innen) {
    Bildflaeche* sym1 = leiste.Sym1();
    const int l = SymbLinks(i);
    const int t = SymbOben;
    // The outline reaches 30 twips past each side of the 240 × 225 button: for button 0 at 600 it
    // spans 570…870 across and 30…315 down.
    sym1->Kasten(l - 30, t - 30, l + 270, t + 255, aussen, false);
    sym1->Linie(l - 30, t + 255, l + 270, t + 255, innen);
    // The right edge runs to t + 270, 15 twips below the bottom line.
    sym1->Linie(l + 270, t - 30, l + 270, t + 270, innen);
}

// Grip at the left of Sym1, with base-colour lines on the left and top and shadow lines on the
// right and bottom; h is the panel height in twips.
void Griff(Bildflaeche* sym1, int h) {
    sym1->Linie(60, 30, 60, h - 15, Fensterfarbe());
    sym1->Linie(60, 30, 90, 30, Fensterfarbe());
    sym1->Linie(90, 30, 90, h - 15, Schatten());
    sym1->Linie(60, h - 30, 90, h - 30, Schatten());
}

} // namespace

int SymbLinks(int i) {
    return Links[i];
}
QString SymbTipp(int i) {
    return QString::fromUtf8(Tipps[i]);
}
QColor Leistenfarbe() {
    return leistenfarbe;
}

// Example: (250, 100, 3) with schritt 8 gives (255, 108, 11).
QColor Kanaele(const QColor& farbe, int schritt) {
    return QColor(std::clamp(farbe.red() + schritt, 0, 255),
                  std::clamp(farbe.green() + schritt, 0, 255),
                  std::clamp(farbe.blue() + schritt, 0, 255));
}

Symbolleiste::Symbolleiste(QWidget* eltern)
    : Bildflaeche(eltern), sym1_(new Bildflaeche(this)), image1_(new QLabel(sym1_)),
      picture2_(new Bildflaeche(this)) {
    setObjectName(QStringLiteral("Picture1"));
    sym1_->setObjectName(QStringLiteral("Sym1"));
    sym1_->setGeometry(PxRect(0, 0, 2460, 345));
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(PxRect(45, 0, 90, 375));
    // Image1 covers the grip area from 45 to 135 twips across, so the resize cursor shows only
    // there.
    image1_->setCursor(Qt::SizeHorCursor);
    image1_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    image1_->setStyleSheet(QStringLiteral("background: transparent"));
    for (int i = 0; i < 6; ++i) {
        auto* knopf = new Bildflaeche(sym1_);
        knopf->setObjectName(QStringLiteral("Symb%1").arg(i));
        knopf->setGeometry(PxRect(Links[i], SymbOben, 240, 225));
        knopf->setToolTip(SymbTipp(i));
        knopf->setAccessibleName(SymbTipp(i));
        knopf->BildSetzen(WerkzeugSymbol(i));
        // i is captured by value, so each connection reports its own button.
        connect(knopf, &Bildflaeche::MausBewegt, this, [this, i] { emit Bewegt(i); });
        connect(knopf, &Bildflaeche::MausGedrueckt, this, [this, i] { emit Gedrueckt(i); });
        connect(knopf, &Bildflaeche::MausLosgelassen, this, [this, i] { emit Losgelassen(i); });
        symb_[size_t(i)] = knopf;
    }
    // Buttons for commands that need an archive wait for the first listing.
    symb_[1]->setEnabled(false);
    symb_[3]->setEnabled(false);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    // Placed beyond the buttons and hidden; SymbolleisteFaerben reads its pixel (1, 1) as the base
    // colour.
    picture2_->setGeometry(PxRect(4680, 120, 135, 135));
    picture2_->hide();
    setFixedHeight(Px(405));
    // The shading runs across 128000 twips, wider than any screen.
    MindestgroesseSetzen(QSize(Px(128000), Px(405)));
}

void SymbolleisteFaerben(const std::array<Symbolleiste*, 2>& leisten) {
    // Only the first strip's sample decides; the second strip gets the same colour.
    const QColor c = leisten[0]->Picture2()->Punkt(1, 1);
    leistenfarbe = Kanaele(c, 8);
    for (Symbolleiste* leiste : leisten)
        leiste->Sym1()->HintergrundSetzen(leistenfarbe);
    for (int i = 0; i < 6; ++i)
        for (Symbolleiste* leiste : leisten)
            leiste->Symb(i)->HintergrundSetzen(leistenfarbe);
    // Converted back to twips, because Griff draws in twips.
    const int h = Tw(leisten[0]->Sym1()->height());
    for (Symbolleiste* leiste : leisten)
        Griff(leiste->Sym1(), h);
}

void LeisteSchattieren(Symbolleiste& leiste) {
    // Read before Loeschen clears the strip, so the shades follow the strip's existing colour.
    const QColor c = leiste.Punkt(15, 0);
    leiste.Loeschen();
    const int breite = 128000;
    leiste.Linie(0, 360, breite, 360, Kanaele(c, -8));
    leiste.Linie(0, 375, breite, 375, Kanaele(c, -16));
    leiste.Linie(0, 390, breite, 390, Kanaele(c, -24));
    leiste.Linie(0, 405, breite, 405, Kanaele(c, -32));
}

void RahmenLoeschen(Symbolleiste& leiste) {
    // Starts at x 135, right of the grip, so the grip stays; the height 330 reaches the lowest
    // frame line at t + 270.
    leiste.Sym1()->Kasten(135, 0, 2460, 330, leistenfarbe, true);
}

void RahmenErhaben(Symbolleiste& leiste, int i) {
    Rahmen(leiste, i, Hervorhebung(), Schatten());
}

void RahmenVertieft(Symbolleiste& leiste, int i) {
    Rahmen(leiste, i, Schatten(), Hervorhebung());
}
