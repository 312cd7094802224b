#pragma once

#include "zip/komponente/lesen/entschluesseln.h"

#include <QString>
#include <optional>

// The password questions of one extraction run. One password serves every
// encrypted entry: it is asked for when the first one needs it and asked
// for again when it does not fit an entry's header: for a password given
// for an earlier entry the question says that this entry has one of its
// own, for one just typed that it was wrong (an empty answer counts as
// wrong). Once the user cancels a
// question, no further question is asked and every encrypted entry after
// it is skipped.
class Kennwortfrage {
public:
    // The checked key for entry `e`, whose KopfLaenge(e) bytes in front of
    // its data are `kopf`; nullopt when the user cancelled, now or before.
    std::optional<Schluessel> SchluesselFuer(const ZentralEintrag& e, const unsigned char* kopf);

private:
    std::optional<QString> kennwort_;
    bool abgebrochen_ = false;
};
