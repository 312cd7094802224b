#pragma once

#include <QIcon>
#include <QPixmap>

// The viewer's pictures, drawn in code so that they scale with the screen.
// Toolbar images are 25 × 24 pixels (375 × 360 twips); "aktiv" is the look of
// a hovered or pressed button, the other one the calm normal look.
QPixmap BildKopieren(bool aktiv);
QPixmap BildDrucken(bool aktiv);
// The two 16 × 16 images of the topic list.
QPixmap BuchZeichnen();
QPixmap NotizZeichnen();
// The program's icon: a blue book with a question mark.
QIcon Programmsymbol();
