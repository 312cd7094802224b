#pragma once

#include "zip/komponente/format/zentraleintrag.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// The decryption that sits in front of the decoder: an entry's stored bytes
// are decrypted piece by piece and then decoded like any other entry's.
// Two kinds are read: the traditional PKWARE encryption ("ZipCrypto") and
// WinZip AES (AE-1 and AE-2, keys of 128, 192 or 256 bits).
//
// The password is checked on the caller's thread against the few bytes in
// front of the data (ZipCrypto's 12-byte header, AES's salt and password
// verifier); what that yields, a Schluessel, is a plain value that a worker
// thread turns into its own Entschluessler.

enum class Verschluesselung {
    Keine,
    ZipCrypto,
    Aes,
    Unbekannt, // strong encryption, an AES entry without its extra field, unknown key strength
};

Verschluesselung VerschluesselungVon(const ZentralEintrag& e);

// Bytes in front of the encrypted data (header, or salt and verifier) and
// behind it (AES's authentication code); both count in the compressed size.
std::size_t KopfLaenge(const ZentralEintrag& e);
std::size_t SchlussLaenge(const ZentralEintrag& e);

struct Schluessel {
    Verschluesselung art = Verschluesselung::Keine;
    // ZipCrypto: the three keys as they stand after the 12-byte header.
    std::uint32_t schluessel[3] = {0, 0, 0};
    // AES: the key for the cipher and the one for the authentication code.
    unsigned char aes[32] = {};
    unsigned char mac[32] = {};
    std::size_t laenge = 0; // bytes of each AES key
    // AE-2 entries carry no CRC (the field is 0): only the code protects them.
    bool crcPruefen = true;
};

// Checks `kennwort` against `kopf`, the KopfLaenge(e) bytes in front of the
// entry's data. nullopt when the password is wrong (or empty). A wrong
// password passes this check now and then (1 in 256 for ZipCrypto, 1 in
// 65,536 for AES); the CRC or the authentication code finds it afterwards.
std::optional<Schluessel> SchluesselPruefen(const ZentralEintrag& e, const QByteArray& kennwort,
                                            const unsigned char* kopf);

// What the writer puts around an entry it encrypts with AES-256 (AE-2):
// salt and password verifier in front of the data, the code behind it.
constexpr std::size_t AesKopf256 = 18;
constexpr std::size_t AesCodeLaenge = 10;

// A new AES-256 key for an entry to be written: a random salt, the keys
// derived from `kennwort` as a reader derives them, and in `kopf` the
// AesKopf256 bytes that go in front of the data. nullopt when no salt or
// key could be made, or the password is empty.
std::optional<Schluessel> NeuerAesSchluessel(const QByteArray& kennwort, unsigned char* kopf);

// Decrypts the data of one entry in order, in pieces of any size; with a
// key from NeuerAesSchluessel it encrypts what the writer stores.
class Entschluessler {
public:
    explicit Entschluessler(const Schluessel& schluessel);
    ~Entschluessler();
    Entschluessler(const Entschluessler&) = delete;
    Entschluessler& operator=(const Entschluessler&) = delete;

    // False when the cipher could not be set up (out of memory).
    bool bereit() const;
    // Decrypts [p, p + n) in place. For AES the authentication code is
    // computed over these bytes as they were, before decryption.
    void Entschluesseln(unsigned char* p, std::size_t n);
    // Whether the SchlussLaenge bytes stored behind the data match the code
    // computed over all of it; always true without AES.
    bool CodeStimmt(const unsigned char* gespeichert);
    // AES only: encrypts [p, p + n) in place, the authentication code
    // computed over the encrypted bytes; then, once all are through, the
    // AesCodeLaenge bytes of the code into `code`. False on a failure of
    // the cipher.
    bool Verschluesseln(unsigned char* p, std::size_t n);
    bool CodeBilden(unsigned char* code);

private:
    bool Strom(unsigned char* p, std::size_t n);
    struct Aes;
    Schluessel s_;
    std::unique_ptr<Aes> aes_;
};
