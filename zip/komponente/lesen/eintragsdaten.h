#pragma once

#include "zip/komponente/format/zentraleintrag.h"
#include "zip/komponente/lesen/entschluesseln.h"
#include "zip/komponente/methoden/dekodierer.h"
#include "zip/komponente/system/puffer.h"

#include <QString>
#include <cstdint>
#include <functional>

struct libdeflate_decompressor;

// Turns an entry's stored bytes into its plain bytes: read from the archive
// at the place its local header gives, decrypted when encrypted, decoded by
// the decoder of its method, and checked against the declared size and the
// CRC (and, for AES, the authentication code), the same checks for every
// method and every path.
//
// Two paths: small stored and deflated entries that are not encrypted are
// read (or mapped) whole and inflated in one call by libdeflate; everything
// else streams through a decoder in pieces of bounded size, read from the
// archive and written to the file piece by piece, so that the memory of an
// extraction does not grow with the size of its entries.

// Where the plain bytes go.
class Senke {
public:
    virtual ~Senke() = default;
    virtual bool Schreiben(const unsigned char* daten, std::size_t n, QString* grund) = 0;
};

// What can be told of an entry from its directory record alone, before
// anything is read or asked: an unknown method or encryption, or declared
// sizes that the stored data cannot give. Empty when none.
QString EintragPruefen(const ZentralEintrag& e);

enum class Lesestand { Gut, Fehler, Abbruch };

// One thread's reader of entry data from one open archive file, with its
// own buffers and inflater kept from entry to entry.
class EintragsLeser {
public:
    EintragsLeser(int fd, std::uint64_t dateigroesse);
    ~EintragsLeser();
    EintragsLeser(const EintragsLeser&) = delete;
    EintragsLeser& operator=(const EintragsLeser&) = delete;

    bool bereit() const { return inflater_ != nullptr; }

    // Called with the number of plain bytes produced since the last call;
    // false stops the entry (Abbruch).
    using Voran = std::function<bool(std::uint64_t)>;

    // Writes the plain bytes of `e` into `senke`. `grenze`: where the next
    // entry's local header (or the directory) begins, the end of the room
    // for this entry's data. `schluessel` is the checked key of an
    // encrypted entry, else nullptr. Fehler with the German reason in `grund`.
    Lesestand Lesen(const ZentralEintrag& e, std::uint64_t grenze, const Schluessel* schluessel,
                    Senke& senke, const Voran& voran, QString* grund);

    void PufferFreigeben();

private:
    Lesestand ImSpeicher(const ZentralEintrag& e, std::uint64_t grenze, Senke& senke,
                         const Voran& voran, QString* grund);
    Lesestand Gestreamt(const ZentralEintrag& e, std::uint64_t datenAnfang,
                        const Schluessel* schluessel, Dekodierer& dekodierer, Senke& senke,
                        const Voran& voran, QString* grund);

    int fd_;
    std::uint64_t dateigroesse_;
    libdeflate_decompressor* inflater_ = nullptr;
    Puffer ein_, aus_;
};
