#pragma once

#include "zip/komponente/methoden/dekodierer.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

// One run of a decoder over a stream, as the tests of the decoders see it.
struct DekodierLauf {
    Dekodierer::Stand stand = Dekodierer::Stand::Fehler;
    QByteArray daten;
    QString grund;
    std::size_t verbraucht = 0; // after Ende: the stream's length
    QString vertrag;            // how a call broke the interface's promises, if one did
    bool zuViel = false;        // stopped at the output bound, as a caller stops at the size
};

// Feeds `strom` to `d` in pieces of `stueck` bytes with `raum` bytes of
// output room per call, as a caller does, and checks every call against the
// interface. Output beyond `hoechstens` bytes ends the run (a damaged stream
// must not make it loop or grow without end).
inline DekodierLauf DekodierenMit(std::unique_ptr<Dekodierer> d, const QByteArray& strom,
                                  std::size_t stueck, std::size_t raum,
                                  qsizetype hoechstens = qsizetype(64) << 20) {
    DekodierLauf r;
    if (!d) {
        r.vertrag = QStringLiteral("kein Dekodierer");
        return r;
    }
    std::vector<unsigned char> aus(raum);
    const auto* ein = reinterpret_cast<const unsigned char*>(strom.constData());
    const std::size_t gesamt = std::size_t(strom.size());
    for (int leerlauf = 0;;) {
        const std::size_t n = std::min(stueck, gesamt - r.verbraucht);
        const bool letzte = r.verbraucht + n == gesamt;
        std::size_t v = 0, e = 0;
        r.stand = d->Dekodieren(ein + r.verbraucht, n, v, aus.data(), raum, e, letzte);
        if (v > n || e > raum) {
            r.vertrag = QStringLiteral("mehr genommen oder geschrieben als da war");
            return r;
        }
        r.verbraucht += v;
        r.daten.append(reinterpret_cast<const char*>(aus.data()), qsizetype(e));
        if (r.stand == Dekodierer::Stand::Fehler) {
            r.grund = d->Grund();
            if (r.grund.isEmpty())
                r.vertrag = QStringLiteral("Fehler ohne Grund");
            return r;
        }
        if (r.stand == Dekodierer::Stand::Ende) {
            // The stream's length: what the calls took, less what lay
            // behind its end in bytes kept from an earlier piece.
            if (d->ZuvielGenommen() > r.verbraucht) {
                r.vertrag = QStringLiteral("mehr zurückgegeben als genommen");
                return r;
            }
            r.verbraucht -= std::size_t(d->ZuvielGenommen());
            return r;
        }
        if (!((v == n && !letzte) || e == raum)) {
            r.vertrag = QStringLiteral("Weiter ohne verbrauchte Eingabe oder volle Ausgabe");
            return r;
        }
        // A decoder may hold its output back a few calls, never for ever.
        leerlauf = v == 0 && e == 0 ? leerlauf + 1 : 0;
        if (leerlauf > 3) {
            r.vertrag = QStringLiteral("kein Fortschritt");
            return r;
        }
        if (r.daten.size() > hoechstens) {
            r.zuViel = true;
            return r;
        }
    }
}
