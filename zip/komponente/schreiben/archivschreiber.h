#pragma once

#include "zip/komponente/komponentenrahmen.h"
#include "zip/komponente/lesen/verzeichnislesen.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

// Every change of an archive is one writing of a new file beside it: the
// old entries that stay are copied as they are (local header, data and data
// descriptor, never decompressed; a kept entry may take a new name), the
// new ones are compressed by the workers, then the directory and the end
// records follow. Kept bytes that move keep their place within 4 KiB
// blocks (padding in a local header makes up for the shift), so that file
// systems which share blocks between files clone them instead of copying. Only the complete file
// takes the old one's place; a stop, a failure or a killed process leaves the old archive as it was
// and nothing beside it.

// The archive a change starts from. Its directory is read once, here.
class AltesArchiv {
public:
    AltesArchiv() = default;
    ~AltesArchiv();
    AltesArchiv(const AltesArchiv&) = delete;
    AltesArchiv& operator=(const AltesArchiv&) = delete;

    // Opens `pfad` and reads its directory, giving each entry to
    // `proEintrag` in directory order as the listing reads it. An empty
    // file is read as an archive of no entries that the new one replaces.
    VerzeichnisErgebnis Lesen(const QByteArray& pfad,
                              const std::function<void(const ZentralEintrag&)>& proEintrag);
    // Why the archive read cannot be rewritten entry by entry, in German;
    // empty when it can.
    QString Hindernis() const;

    std::size_t anzahl() const { return eintraege_.size(); }
    std::uint64_t groesse() const { return groesse_; }
    bool leer() const { return groesse_ == 0; }
    int fd() const { return fd_; }
    // Whether the first entry of the directory is the first of the file too.
    bool ErsterVorn() const { return !eintraege_.empty() && eintraege_[0].kopf == 0; }

private:
    friend class ArchivSchreiber;
    struct Eintrag {
        std::uint64_t kopf = 0; // its local header
        std::uint64_t satz = 0; // its record, from the directory's start
        std::uint32_t satzLaenge = 0;
        std::uint64_t komprimiert = 0; // its data's length as the directory says
    };

    int fd_ = -1;
    std::uint64_t groesse_ = 0;
    VerzeichnisErgebnis vz_;
    std::vector<Eintrag> eintraege_; // in directory order
    std::vector<std::size_t> lage_;  // the entries by where their local headers lie
    QByteArray kommentar_;
    bool ausserhalb_ = false; // a local header said to lie in or behind the directory
    bool ueberlappt_ = false; // bytes of the file belong to two entries
};

// A new entry: a file whose data the workers compress, a folder, a link.
struct NeuerEintrag {
    QString eintrag;     // the name, "/" between parts; a folder's ends in "/"
    QString pfad;        // on disk
    struct stat st {};   // as the walk saw it
    QByteArray linkZiel; // a link's target, stored as its data
    // Written in front of every kept entry, stored and without extra field,
    // with `inhalt` as its data: the "mimetype" of an EPUB or ODF file,
    // which readers find only there.
    bool vorn = false;
    QByteArray inhalt{};
    // Set when the entry takes the place of one whose method it keeps:
    // stored (true) or deflated (false); else the workers choose.
    std::optional<bool> gespeichert{};
};

// One record of the new directory, in order: an old entry kept or a new one.
struct Platz {
    std::size_t alt = SIZE_MAX; // the kept entry's index in the old directory
    std::size_t neu = SIZE_MAX; // the new entry's index in Schreibplan::neue
    QByteArray name;            // a kept entry's new name as stored; empty: its own
};

struct Schreibplan {
    const AltesArchiv* alt = nullptr; // none: a new archive
    std::vector<NeuerEintrag> neue;
    std::vector<Platz> verzeichnis;
    std::uint32_t modus = 0644; // of the new file
    // An archive left without entries stays as an empty archive (only its
    // end record) instead of being removed.
    bool leerBehalten = false;
    // A new archive takes the place of whatever is at its name (the "Neu"
    // command over an existing file or link); otherwise a file that
    // appeared there meanwhile is never replaced.
    bool ersetzen = false;
};

enum class Geschrieben { Erledigt, Abgebrochen, Fehlgeschlagen };

// Writes the archive `ziel` as `plan` says and puts it in place. Nothing is
// written when nothing changes; an archive left without entries is removed
// (a new one is not made) unless the plan keeps it. Fehlgeschlagen with the errno value in
// `fehler`, and in `eintrag` the new entry being written when it failed
// (empty when none was).
Geschrieben ArchivSchreiben(const QByteArray& ziel, const Schreibplan& plan, Rahmen& rahmen,
                            int* fehler, QString* eintrag = nullptr);
