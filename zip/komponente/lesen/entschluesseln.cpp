/*
 * Classifies an entry's encryption from its flags, method and AES fields, checks a password
 * against the bytes in front of the data, and runs the cipher over the data in order. A password
 * check yields a Schluessel holding either the three ZipCrypto keys already advanced past the
 * 12-byte header or the derived AES and HMAC keys. An Entschluessler built from it keeps its own
 * copy and advances it as pieces pass, so pieces must come in stream order. For AES the HMAC-SHA1
 * is fed the encrypted bytes in both directions, and CodeStimmt or CodeBilden finalize it, so they
 * come after the last piece; the key copy is wiped on destruction.
 */
#include "zip/komponente/lesen/entschluesseln.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>

namespace {

constexpr std::uint16_t MethodeAes = 99;
// Bit 6 of the general-purpose flags marks strong encryption, which is reported as Unbekannt.
constexpr std::uint16_t BitStarkeVerschluesselung = 1u << 6;
constexpr std::uint16_t BitDatenbeschreibung = 1u << 3;
constexpr std::size_t ZipCryptoKopf = 12;
constexpr std::size_t AesPruefwert = 2;
// Only the first ten bytes of the HMAC output are stored and compared.
constexpr std::size_t AesCode = 10;
constexpr int AesIterationen = 1000;
constexpr std::size_t AesBlock = 16;

// ZipCrypto's key schedule steps through the CRC-32 table byte by byte.
constexpr std::array<std::uint32_t, 256> CrcTabelle = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

inline std::uint32_t CrcSchritt(std::uint32_t wert, std::uint8_t byte) {
    // Table-driven CRC step: the low byte of the running value XOR the input byte picks the entry,
    // and the rest is shifted down by eight bits.
    return CrcTabelle[(wert ^ byte) & 0xFF] ^ (wert >> 8);
}

struct ZipCryptoZustand {
    std::uint32_t k[3] = {0x12345678u, 0x23456789u, 0x34567890u};

    // Each key feeds the next: k[0] takes the plain byte through a CRC step, k[1] takes k[0]'s low
    // byte, k[2] takes k[1]'s top byte.
    void Mischen(std::uint8_t klar) {
        k[0] = CrcSchritt(k[0], klar);
        k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
        k[2] = CrcSchritt(k[2], std::uint8_t(k[1] >> 24));
    }
    // Depends only on the low 16 bits of k[2] and changes nothing, so the same byte comes until
    // Mischen runs.
    std::uint8_t Strom() const {
        const std::uint32_t t = (k[2] & 0xFFFF) | 2;
        return std::uint8_t((t * (t ^ 1)) >> 8);
    }
    // The decrypted byte, not the stored one, is mixed in, so the state after one piece is needed
    // to decrypt the next.
    void Entschluesseln(unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t klar = std::uint8_t(p[i] ^ Strom());
            p[i] = klar;
            Mischen(klar);
        }
    }
};

// Key bytes and salt bytes per AES key strength 1, 2, 3.
std::size_t AesSchluesselLaenge(std::uint8_t staerke) {
    // Strength 1 gives 16 key bytes and an 8-byte salt, 2 gives 24 and 12, 3 gives 32 and 16; any
    // other value gives 0, which VerschluesselungVon reports as Unbekannt.
    return staerke >= 1 && staerke <= 3 ? std::size_t(8 + 8 * staerke) : 0;
}
std::size_t AesSaltLaenge(std::uint8_t staerke) {
    return AesSchluesselLaenge(staerke) / 2;
}

// ECB serves only as raw block encryption of the counter blocks; lengths other than 16 and 24 get
// AES-256.
const EVP_CIPHER* AesVerfahren(std::size_t laenge) {
    switch (laenge) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

// HMAC fetched once for the process; the fetched method is shared by all
// threads and stays until the end.
EVP_MAC* Hmac() {
    // A function-local static is initialized once, even with several threads; a failed fetch
    // leaves it null, which the constructor checks.
    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return hmac;
}

} // namespace

// The strong-encryption flag is checked before the AES method, and any other encrypted entry
// counts as ZipCrypto.
Verschluesselung VerschluesselungVon(const ZentralEintrag& e) {
    if (!e.verschluesselt())
        return Verschluesselung::Keine;
    if (e.flags & BitStarkeVerschluesselung)
        return Verschluesselung::Unbekannt;
    if (e.methode == MethodeAes)
        return e.aesVersion >= 1 && e.aesVersion <= 2 && AesSchluesselLaenge(e.aesStaerke) > 0
                   ? Verschluesselung::Aes
                   : Verschluesselung::Unbekannt;
    return Verschluesselung::ZipCrypto;
}

std::size_t KopfLaenge(const ZentralEintrag& e) {
    switch (VerschluesselungVon(e)) {
    case Verschluesselung::ZipCrypto:
        return ZipCryptoKopf;
    case Verschluesselung::Aes:
        // Strength 3 gives 16 salt bytes plus the 2 verifier bytes, 18 in all.
        return AesSaltLaenge(e.aesStaerke) + AesPruefwert;
    default:
        return 0;
    }
}

std::size_t SchlussLaenge(const ZentralEintrag& e) {
    return VerschluesselungVon(e) == Verschluesselung::Aes ? AesCode : 0;
}

std::optional<Schluessel> SchluesselPruefen(const ZentralEintrag& e, const QByteArray& kennwort,
                                            const unsigned char* kopf) {
    if (kennwort.isEmpty())
        return std::nullopt;
    Schluessel s;
    s.art = VerschluesselungVon(e);
    if (s.art == Verschluesselung::ZipCrypto) {
        // The password's bytes set up a fresh state; the header is decrypted from a copy so `kopf`
        // stays as read.
        ZipCryptoZustand z;
        for (char c : kennwort)
            z.Mischen(std::uint8_t(c));
        unsigned char k[ZipCryptoKopf];
        std::memcpy(k, kopf, ZipCryptoKopf);
        z.Entschluesseln(k, ZipCryptoKopf);
        // The header's last byte repeats the CRC's high byte; entries whose
        // CRC follows the data (bit 3) repeat the high byte of the time.
        const std::uint8_t erwartet = (e.flags & BitDatenbeschreibung)
                                          ? std::uint8_t(e.dosZeit >> 8)
                                          : std::uint8_t(e.crc >> 24);
        if (k[ZipCryptoKopf - 1] != erwartet)
            return std::nullopt;
        // The keys as they stand after the header, so an Entschluessler continues at the first
        // data byte.
        std::memcpy(s.schluessel, z.k, sizeof s.schluessel);
        return s;
    }
    if (s.art != Verschluesselung::Aes)
        return std::nullopt;
    // Salt and password give, by PBKDF2 with HMAC-SHA1, the cipher key,
    // the key of the authentication code and a two-byte password verifier.
    s.laenge = AesSchluesselLaenge(e.aesStaerke);
    const std::size_t salt = AesSaltLaenge(e.aesStaerke);
    unsigned char abgeleitet[2 * 32 + AesPruefwert];
    // Strength 1 derives 34 bytes: 0 to 15 the cipher key, 16 to 31 the MAC key, 32 and 33 the
    // verifier; the buffer fits the 66 of strength 3.
    const std::size_t n = 2 * s.laenge + AesPruefwert;
    if (PKCS5_PBKDF2_HMAC_SHA1(kennwort.constData(), int(kennwort.size()), kopf, int(salt),
                               AesIterationen, int(n), abgeleitet) != 1)
        return std::nullopt;
    // Compared in constant time with the two verifier bytes stored right after the salt.
    const bool stimmt = CRYPTO_memcmp(abgeleitet + 2 * s.laenge, kopf + salt, AesPruefwert) == 0;
    std::memcpy(s.aes, abgeleitet, s.laenge);
    std::memcpy(s.mac, abgeleitet + s.laenge, s.laenge);
    // The keys are copied out before the verdict, so the derived bytes are wiped whether the check
    // passes or not.
    OPENSSL_cleanse(abgeleitet, sizeof abgeleitet);
    if (!stimmt)
        return std::nullopt;
    // AE-1 keeps the CRC check; AE-2 relies on the authentication code alone.
    s.crcPruefen = e.aesVersion == 1;
    return s;
}

std::optional<Schluessel> NeuerAesSchluessel(const QByteArray& kennwort, unsigned char* kopf) {
    if (kennwort.isEmpty())
        return std::nullopt;
    constexpr std::size_t Salt = 16, Laenge = 32;
    // The salt goes straight into the first 16 bytes of `kopf`, which needs room for AesKopf256
    // bytes.
    if (RAND_bytes(kopf, int(Salt)) != 1)
        return std::nullopt;
    Schluessel s;
    s.art = Verschluesselung::Aes;
    s.laenge = Laenge;
    s.crcPruefen = false;
    unsigned char abgeleitet[2 * Laenge + AesPruefwert];
    if (PKCS5_PBKDF2_HMAC_SHA1(kennwort.constData(), int(kennwort.size()), kopf, int(Salt),
                               AesIterationen, int(sizeof abgeleitet), abgeleitet) != 1)
        return std::nullopt;
    std::memcpy(s.aes, abgeleitet, Laenge);
    std::memcpy(s.mac, abgeleitet + Laenge, Laenge);
    // The verifier follows the salt at bytes 16 and 17.
    std::memcpy(kopf + Salt, abgeleitet + 2 * Laenge, AesPruefwert);
    OPENSSL_cleanse(abgeleitet, sizeof abgeleitet);
    return s;
}

// AES in counter mode with the counter as a little-endian number in the
// block's first eight bytes, starting at 1 (not OpenSSL's big-endian CTR):
// the key stream is made by encrypting a run of counter blocks at once.
struct Entschluessler::Aes {
    // 256 blocks give 4096 bytes of key stream per refill.
    static constexpr std::size_t Bloecke = 256;
    EVP_CIPHER_CTX* chiffre = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    // The counter runs on across refills, so the stream stays one sequence whatever the piece
    // sizes.
    std::uint64_t zaehler = 1;
    unsigned char zaehlerBloecke[Bloecke * AesBlock] = {};
    unsigned char strom[Bloecke * AesBlock] = {};
    std::size_t stromPos = 0, stromLaenge = 0;

    ~Aes() {
        EVP_CIPHER_CTX_free(chiffre);
        EVP_MAC_CTX_free(mac);
    }
    bool Nachfuellen() {
        for (std::size_t b = 0; b < Bloecke; ++b) {
            unsigned char* z = zaehlerBloecke + b * AesBlock;
            // Counter 1 gives the bytes 01 00 00 00 00 00 00 00; the block's other eight bytes
            // stay zero from the initializer.
            std::uint64_t wert = zaehler++;
            for (int i = 0; i < 8; ++i, wert >>= 8)
                z[i] = static_cast<unsigned char>(wert & 0xFF);
        }
        int laenge = 0;
        // With padding off, the 4096 counter bytes encrypt into exactly 4096 stream bytes.
        if (EVP_EncryptUpdate(chiffre, strom, &laenge, zaehlerBloecke,
                              int(sizeof zaehlerBloecke)) != 1 ||
            laenge != int(sizeof strom))
            return false;
        stromPos = 0;
        stromLaenge = sizeof strom;
        return true;
    }
};

// For ZipCrypto the copied key is all the state; for AES, aes_ is set only once every step has
// succeeded, so bereit() reports any failure.
Entschluessler::Entschluessler(const Schluessel& schluessel) : s_(schluessel) {
    if (s_.art != Verschluesselung::Aes)
        return;
    auto aes = std::make_unique<Aes>();
    aes->chiffre = EVP_CIPHER_CTX_new();
    aes->mac = Hmac() ? EVP_MAC_CTX_new(Hmac()) : nullptr;
    if (!aes->chiffre || !aes->mac ||
        EVP_EncryptInit_ex(aes->chiffre, AesVerfahren(s_.laenge), nullptr, s_.aes, nullptr) != 1)
        return;
    EVP_CIPHER_CTX_set_padding(aes->chiffre, 0);
    // The parameter takes a non-const character pointer, hence the array.
    char sha1[] = "SHA1";
    const OSSL_PARAM parameter[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0), OSSL_PARAM_END};
    if (EVP_MAC_init(aes->mac, s_.mac, s_.laenge, parameter) != 1)
        return;
    aes_ = std::move(aes);
}

Entschluessler::~Entschluessler() {
    OPENSSL_cleanse(&s_, sizeof s_);
}

bool Entschluessler::bereit() const {
    return s_.art == Verschluesselung::ZipCrypto || aes_ != nullptr;
}

void Entschluessler::Entschluesseln(unsigned char* p, std::size_t n) {
    if (s_.art == Verschluesselung::ZipCrypto) {
        ZipCryptoZustand z;
        // The keys are loaded from s_ and stored back afterwards, so the next call continues where
        // this one stopped.
        std::memcpy(z.k, s_.schluessel, sizeof z.k);
        z.Entschluesseln(p, n);
        std::memcpy(s_.schluessel, z.k, sizeof z.k);
        return;
    }
    if (!aes_ || !aes_->mac)
        return;
    // The code covers the stored bytes, so it is fed before the key stream is XORed in.
    EVP_MAC_update(aes_->mac, p, n);
    if (!Strom(p, n)) {
        // The cipher failed: what is left stays encrypted and cannot pass
        // the authentication code.
        EVP_MAC_CTX_free(aes_->mac);
        aes_->mac = nullptr;
    }
}

// XORs the key stream into [p, p + n).
bool Entschluessler::Strom(unsigned char* p, std::size_t n) {
    // Position persists between calls: 5000 bytes from a fresh stream take 4096 after one refill
    // and 904 after another, leaving 3192 for the next call.
    while (n > 0) {
        if (aes_->stromPos == aes_->stromLaenge && !aes_->Nachfuellen())
            return false;
        const std::size_t k = std::min(n, aes_->stromLaenge - aes_->stromPos);
        const unsigned char* strom = aes_->strom + aes_->stromPos;
        for (std::size_t i = 0; i < k; ++i)
            p[i] ^= strom[i];
        aes_->stromPos += k;
        p += k;
        n -= k;
    }
    return true;
}

bool Entschluessler::Verschluesseln(unsigned char* p, std::size_t n) {
    // Mirror of Entschluesseln: XOR first, then the code over the encrypted result.
    if (s_.art != Verschluesselung::Aes || !aes_ || !aes_->mac || !Strom(p, n))
        return false;
    return EVP_MAC_update(aes_->mac, p, n) == 1;
}

// Finalizes the code, so it is called once, after the last piece has gone through Verschluesseln.
bool Entschluessler::CodeBilden(unsigned char* code) {
    if (s_.art != Verschluesselung::Aes || !aes_ || !aes_->mac)
        return false;
    unsigned char voll[EVP_MAX_MD_SIZE];
    std::size_t laenge = 0;
    if (EVP_MAC_final(aes_->mac, voll, &laenge, sizeof voll) != 1 || laenge < AesCodeLaenge)
        return false;
    std::memcpy(code, voll, AesCodeLaenge);
    return true;
}

bool Entschluessler::CodeStimmt(const unsigned char* gespeichert) {
    // Without AES there is no code to check; a cipher failure earlier cleared mac, which makes the
    // check fail.
    if (s_.art != Verschluesselung::Aes)
        return true;
    if (!aes_ || !aes_->mac)
        return false;
    unsigned char code[EVP_MAX_MD_SIZE];
    std::size_t laenge = 0;
    if (EVP_MAC_final(aes_->mac, code, &laenge, sizeof code) != 1 || laenge < AesCode)
        return false;
    // Constant-time comparison of the ten stored bytes with the computed code.
    return CRYPTO_memcmp(code, gespeichert, AesCode) == 0;
}
