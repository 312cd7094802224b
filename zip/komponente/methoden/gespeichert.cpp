// Stored entries: the data is the plain bytes. Passed through like every
// other method so that callers treat all entries alike; the stream ends with
// the entry's data, and the caller's size check finds a short one.

#include "zip/komponente/methoden/methoden.h"

#include <algorithm>
#include <cstring>

namespace {

class Gespeichert final : public Dekodierer {
public:
    Stand Dekodieren(const unsigned char* ein, std::size_t einLaenge, std::size_t& verbraucht,
                     unsigned char* aus, std::size_t platz, std::size_t& erzeugt,
                     bool letzteEingabe) override {
        const std::size_t n = std::min(einLaenge, platz);
        if (n > 0)
            std::memcpy(aus, ein, n);
        verbraucht = erzeugt = n;
        return letzteEingabe && n == einLaenge ? Stand::Ende : Stand::Weiter;
    }
    QString Grund() const override { return QString(); }
};

} // namespace

std::unique_ptr<Dekodierer> GespeichertDekodierer() {
    return std::make_unique<Gespeichert>();
}
