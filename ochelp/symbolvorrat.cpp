/*
 * Fills both image arrays, calling each image builder with false for normal and true for active.
 */
#include "symbolvorrat.h"

#include "bilder.h"

Symbolvorrat::Symbolvorrat()
    : normal{BildKopieren(false), BildDrucken(false)}, aktiv{BildKopieren(true),
                                                             BildDrucken(true)} {}
