#pragma once

#include <memory>
#include <string>
#include <vector>

// What one run of the archive manager put into the temporary folder, kept in
// a list on disk for as long as the run lives, so that the run removes
// exactly that at its exit and a run that was killed leaves its list behind
// for the next start (or the uninstaller) to finish. Plain C++ and POSIX, no
// Qt: the uninstaller uses it too.
//
// The lists lie in the hidden folder ".laeufe" of the temporary folder, one
// file "<name>.liste" per run, each locked (flock) by its run for its whole
// life: a list whose lock can be taken belongs to no running program. One
// line per change, paths relative to the temporary folder:
//   "+D path"  a file the run wrote
//   "+O path"  a folder the run made for such a file (removed only while empty)
//   "+B path"  a folder the run made with everything in it
//   "- path"   removed already by the run
// '%', CR and LF in a path are written as %25, %0D and %0A.
//
// Removing never follows a link (a link goes as the link) and never leaves
// the temporary folder: every path is walked part by part below it.
namespace laufliste {

enum class Art : char { Datei = 'D', Ordner = 'O', Baum = 'B' };

inline constexpr const char* ListenOrdner = ".laeufe";

struct Vermerk {
    Art art;
    std::string relativ;
};

struct Bericht {
    std::vector<std::string> entfernt;  // relative paths removed
    std::vector<std::string> geblieben; // listed folders that are not empty
    int laeufe = 0;                     // lists of ended runs that were finished
    int laufend = 0;                    // lists of runs still running
};

class Lauf {
public:
    // Begins the list of this run in the temporary folder `temp` (absolute,
    // existing). A run without a list (gueltig() false) records nothing.
    explicit Lauf(std::string temp);
    // Leaves the list as it is, as a killed run would; Aufraeumen removes it.
    ~Lauf();
    Lauf(const Lauf&) = delete;
    Lauf& operator=(const Lauf&) = delete;

    bool gueltig() const { return liste_ >= 0; }
    const std::string& Temp() const { return temp_; }
    const std::string& Name() const { return name_; }

    // Records `relativ` as this run's. Recorded before the thing is made
    // where that is possible, so that a kill in between leaves no orphan.
    bool Vermerken(Art art, const std::string& relativ);
    // The run removed `relativ` itself.
    void Vergessen(const std::string& relativ);
    // Whether `relativ` is recorded by this run and not forgotten.
    bool Gehoert(const std::string& relativ) const;

    // Whether this run is the one that writes viewed entries directly into
    // the temporary folder (one run at a time holds that lock; the others
    // use a folder of their own). Taking it first finishes the lists of
    // ended runs, so that no leftover of theirs is mixed with this run's.
    bool DirektNutzen();

    // Removes everything recorded, newest first, then the list, then finishes
    // the lists of ended runs. Afterwards the run records nothing.
    Bericht Aufraeumen();

private:
    // Makes the list, with what is recorded so far; false when it cannot be.
    bool ListeAnlegen();
    // Makes the list anew when it is gone from the folder.
    bool ListeSichern();
    void Anhaengen(const std::string& zeile);

    std::string temp_;
    std::string name_;
    int liste_ = -1;  // the list, locked
    int direkt_ = -1; // the lock of direct use, while held
    std::vector<Vermerk> vermerke_;
};

// Finishes the lists of runs that no longer run below `temp`: removes what
// they recorded, newest first, and the lists; the lock of direct use and the
// lists' folder go when nobody holds or fills them.
Bericht VerwaisteAufraeumen(const std::string& temp);

// Whether `relativ` is a path that may be recorded: not empty, not absolute,
// no empty, "." or ".." parts, no NUL.
bool Zulaessig(const std::string& relativ);

} // namespace laufliste
