#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class SpeicherBudget;

// Turns the stored data of one entry back into its plain bytes, piece by
// piece: the caller feeds what it has read and gives room for the output,
// so memory stays bounded whatever the entry's size. One class per
// compression method, each in a file of its own, chosen by method number in
// DekodiererFuer (fabrik.h). The checks of declared size and CRC are the caller's, the
// same for every method.
class Dekodierer {
public:
    enum class Stand {
        Weiter, // the input piece is used up or the output room is full: call again
        Ende,   // the stream has ended; input after its end is not taken
        Fehler, // damaged data, or a stream that asks for too much memory: Grund()
    };

    Dekodierer() = default;
    Dekodierer(const Dekodierer&) = delete;
    Dekodierer& operator=(const Dekodierer&) = delete;
    // Gives back what the decoder held of its budget, after the derived
    // decoder has freed the memory itself.
    virtual ~Dekodierer();

    // The budget the decoder takes its large allocations from, and what it
    // asks while waiting for room; set before the first Dekodieren. Without
    // one only the limit below applies.
    void SpeicherTeilen(SpeicherBudget* budget, std::function<bool()> abbruch);

    // Takes bytes from [ein, ein + einLaenge) and writes to [aus, aus + platz);
    // `verbraucht` and `erzeugt` tell how many bytes were taken and written.
    // `letzteEingabe`: nothing follows this piece, so a stream that has not
    // ended once its output is drained is cut short (Fehler).
    // Weiter always means one of two things, so a caller's loop cannot spin:
    // the whole piece was taken (verbraucht == einLaenge; never with
    // `letzteEingabe`), or the output room is full (erzeugt == platz). A
    // decoder may keep a few bytes of input it has taken and use them in a
    // later call; pieces of any size, down to one byte, give the same result.
    virtual Stand Dekodieren(const unsigned char* ein, std::size_t einLaenge,
                             std::size_t& verbraucht, unsigned char* aus, std::size_t platz,
                             std::size_t& erzeugt, bool letzteEingabe) = 0;

    // The reason after Fehler, in German, as the user reads it after the
    // entry's name.
    virtual QString Grund() const = 0;

    // After Ende: how many of the bytes reported as taken lie behind the
    // stream's end. A decoder that keeps a few bytes of one piece for the
    // next may find its end inside them, after an earlier call already
    // counted them; the stream's length is the sum of `verbraucht` less this.
    virtual std::uint64_t ZuvielGenommen() const { return 0; }

    // After Fehler: the budget could not give the memory the stream asks
    // for (more than the whole budget, or a stop while waiting for room).
    bool SpeicherVerweigert() const { return verweigert_; }

protected:
    // Makes sure that `bytes` in all are held from the budget for this
    // decoder before it allocates them, waiting for room when others hold
    // it; false with the German reason in `grund` when the budget cannot
    // give them. A decoder that needs more than it holds gives its share
    // back while it waits, so that two growing decoders never wait for
    // each other.
    bool SpeicherHalten(const QString& methode, std::uint64_t bytes, QString* grund);
    bool HatBudget() const { return budget_ != nullptr; }

private:
    SpeicherBudget* budget_ = nullptr;
    std::function<bool()> abbruch_;
    std::uint64_t gehalten_ = 0;
    bool verweigert_ = false;
};

// The most memory one decoder may ask for: a dictionary or window beyond
// it gives an error instead of an allocation. 1.5 GiB is the largest
// dictionary 7-Zip and xz write, so every archive they make stays readable.
inline constexpr std::uint64_t HoechsterSpeicher = std::uint64_t(1536) << 20;

// What a decoder may need to know of its entry.
struct DekodierAngaben {
    std::uint16_t methode = 0;
    std::uint16_t flags = 0;         // general-purpose bits (LZMA's end marker: bit 1)
    std::uint64_t unkomprimiert = 0; // the declared size
    // False when no size is known and the stream's own end is searched for
    // (an entry with a data descriptor found without its directory): then
    // `unkomprimiert` bounds nothing, and the stream ends with its first end.
    bool groesseBekannt = true;
    // Where the decoder takes its memory from; see Dekodierer::SpeicherTeilen.
    SpeicherBudget* budget = nullptr;
    std::function<bool()> abbruch{};
};
