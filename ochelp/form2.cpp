/*
 * Builds both button looks, normal and active, for copying and printing.
 */
#include "form2.h"

#include "bilder.h"

Form2::Form2()
    : normal{BildKopieren(false), BildDrucken(false)}, aktiv{BildKopieren(true),
                                                             BildDrucken(true)} {}
