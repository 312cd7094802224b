#pragma once

#include <QByteArray>
#include <cstdint>

// The file an add writes the new archive into, beside the old one. Where the
// file system allows, it has no name while it is written (O_TMPFILE), so a
// killed process leaves nothing behind; elsewhere it is named
// "<archive>.quarnel-<random>" and locked while in use, so that a later add
// can tell a stale one (its writer is gone) from one being written; the
// name carries a check of its random part, so that no file of the user's
// is ever taken for one. Only when
// complete does it take the archive's place, in one rename; the old archive
// is never touched before.
class NeuesArchiv {
public:
    NeuesArchiv() = default;
    ~NeuesArchiv() { Verwerfen(); }
    NeuesArchiv(const NeuesArchiv&) = delete;
    NeuesArchiv& operator=(const NeuesArchiv&) = delete;

    // Creates the file beside `archiv` with the mode `modus`; false with
    // errno set. `unbenannt` false: named from the start, as on a file
    // system without unnamed files.
    bool Anlegen(const QByteArray& archiv, std::uint32_t modus, bool unbenannt = true);
    // Open for reading and writing; -1 when none.
    int fd() const { return fd_; }
    // Puts the complete file in the archive's place (replacing the old
    // archive, or making it); false with errno set, and the file is gone.
    // `ersetzen` false: a new archive, which never replaces a file that
    // appeared at its name meanwhile (EEXIST).
    bool Einsetzen(bool ersetzen = true);
    // Removes the file; nothing happens when none is open.
    void Verwerfen();

private:
    void Schliessen();
    QByteArray name_;     // the archive's name in its folder
    QByteArray tempName_; // the file's name while it has one
    int ordner_ = -1;
    int fd_ = -1;
    int halter_ = -1; // keeps the lock while fd_ is closed before the rename
    bool unbenannt_ = false;
};

// Removes what earlier changes of `archiv` left beside it when they were
// killed (before or after the file was complete): files of this user named
// as the changes name their temporary files, "<archive>.quarnel-" and a
// random part with its check, that no running change holds. Other names
// are never touched, whatever they look like.
void VerwaisteEntfernen(const QByteArray& archiv);

// The file `pfad` stands for: a symbolic link is followed to its end (even
// when that end does not exist yet), so an add through a link writes the
// file it points to and keeps the link.
QByteArray ArchivZiel(const QByteArray& pfad);
