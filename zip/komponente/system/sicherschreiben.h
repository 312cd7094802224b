#pragma once

#include "zip/komponente/format/zeitpunkt.h"
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

// Writing below a target folder without ever following a symbolic link that
// lies inside it: each folder level is opened relative to its parent with
// "no follow", missing levels are made, and a file is written under a
// temporary name in its final folder, then renamed over its final name.
// A file that is not complete is never seen under its final name, and an
// existing link at the final name is replaced, never written through.
//
// The target folder itself is the user's choice and may be a link.
class ZielOrdner {
public:
    ZielOrdner() = default;
    ~ZielOrdner();
    ZielOrdner(const ZielOrdner&) = delete;
    ZielOrdner& operator=(const ZielOrdner&) = delete;

    // Makes the target folder (with its parents) when missing and opens it.
    bool Oeffnen(const QString& pfad, QString* grund);
    // Opens the same target folder as `anderer` (already open) through a
    // handle of its own, so that another thread can write below it with
    // its own cache of folder handles.
    bool OeffnenWie(const ZielOrdner& anderer, QString* grund);

    // The folder `teile[0..anzahl)` below the target, made when missing;
    // -1 with `grund` when a level is a link, a file, or cannot be made.
    // The handle stays owned by this object. `neu` tells whether this object
    // made that folder itself: then only what it wrote there can be in it.
    int Ordner(const QStringList& teile, qsizetype anzahl, QString* grund, bool* neu = nullptr);

    // What is at `name` in folder handle `ordner`. Only a name that is
    // certainly free counts as missing: when the file system cannot tell
    // (name too long, no permission to look, ...) the answer is Fehler with
    // the reason in `grund`.
    enum class Art { Fehlt, Datei, OrdnerArt, Link, Anderes, Fehler };
    Art Vorhanden(int ordner, const QString& name, QString* grund = nullptr) const;

    // The file mode mask as it was when the target folder was opened.
    std::uint32_t Umaske() const { return umaske_; }

    // Mode and time of a folder to be set once everything below is written
    // (a read-only folder would otherwise refuse its own content). Only a
    // folder this object made is noted; one that existed stays as it is.
    void OrdnerVormerken(const QStringList& teile, std::uint32_t modus, Zeitpunkt zeit);
    void OrdnerAbschliessen();

private:
    void CacheLeeren();
    // Keeps `fd` for the folder `schluessel`; a full cache is emptied first,
    // so at most `grenze_` folder handles stay open.
    void Merken(const QString& schluessel, int fd);
    int wurzel_ = -1;
    qsizetype grenze_ = 0;
    std::uint32_t umaske_ = 0777;
    QHash<QString, int> offen_;
    QSet<QString> angelegt_;
    struct Vorgemerkt {
        QStringList teile;
        std::uint32_t modus;
        Zeitpunkt zeit;
    };
    QList<Vorgemerkt> vorgemerkt_;
};

// One file being written in folder handle `ordner`: without any name where
// the file system allows (it appears under its name only once complete),
// else under a temporary name.
class NeueDatei {
public:
    NeueDatei() = default;
    ~NeueDatei() { Verwerfen(); }
    NeueDatei(const NeueDatei&) = delete;
    NeueDatei& operator=(const NeueDatei&) = delete;

    // Creates the temporary file. `modus` is the mode it is to have in the
    // end; when the file mode mask `umaske` leaves it whole, the file is
    // made with it at once and Abschliessen need not set it again.
    bool Anlegen(int ordner, QString* grund, std::uint32_t modus = 0600,
                 std::uint32_t umaske = 0777);
    bool Schreiben(const char* daten, std::size_t n, QString* grund);
    // Sets mode (without setuid, setgid, sticky) and time, then gives the
    // file its name `name`, replacing what was there (a link is replaced,
    // not followed).
    bool Abschliessen(const QString& name, std::uint32_t modus, Zeitpunkt zeit, QString* grund);
    // Removes the temporary file; nothing happens when none is open.
    void Verwerfen();

    // The process's file mode mask, read without changing it; 0777 when it
    // cannot be read.
    static std::uint32_t Umaske();

private:
    bool Benennen(const QString& name, QString* grund);
    int ordner_ = -1;
    int fd_ = -1;
    std::uint32_t angelegtMit_ = 0;
    QByteArray tempName_;
    bool unbenannt_ = false; // made without a name (O_TMPFILE)
};

// A new file without a name in folder handle `ordner` (O_TMPFILE), opened
// with `flags` (O_RDWR or O_WRONLY); -1 with errno where the file system or a
// missing /proc (the only way to name it later) does not allow it.
int UnbenannteDateiAnlegen(int ordner, int flags, std::uint32_t modus);
// Links the unnamed file `fd` into folder handle `ordner` as `name`; false
// with errno (EEXIST when the name is taken: linking never replaces).
bool UnbenannteDateiBenennen(int fd, int ordner, const QByteArray& name);

// Creates a symbolic link `name` → `ziel` in folder handle `ordner` (under a
// temporary name first, then renamed into place), with the time `zeit` of
// its own when one is known.
bool LinkAnlegen(int ordner, const QString& name, const QByteArray& ziel, QString* grund,
                 Zeitpunkt zeit = {});
