#pragma once

#include <QIcon>
#include <QImage>

// The program's own artwork: a parcel-like archive box held shut by a zipper.
// The same drawing gives the window icon and, through the build-time tool in
// kunst/, the launcher picture quarnel.png and the about box's logo.

// The symbol drawn at `groesse` × `groesse` pixels on a transparent ground;
// small sizes get a plainer drawing that stays legible.
QImage ProgrammsymbolBild(int groesse);

// The program icon at 16, 32, 48 and 256 pixels.
QIcon Programmsymbol();
