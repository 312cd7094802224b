#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QTextDocument;

// Reading the help data file "quarnel.hlp" of the installation folder. Every
// operation opens the file afresh, reads it from its start and closes it
// before it returns; nothing is cached. A missing, unreadable or cut-off file
// gives what could be read up to that point, never an error.

// One entry of the viewer's topic list: the title as stored and the name of
// its image ("Buch" or "Notiz").
struct Themeneintrag {
    QString titel;
    QString bild;
    friend bool operator==(const Themeneintrag&, const Themeneintrag&) = default;
};

inline const QString BildBuch = QStringLiteral("Buch");
inline const QString BildNotiz = QStringLiteral("Notiz");
// The one title of the first list that is shown with the note image.
inline const QString TitelCopyright = QStringLiteral("Copyright-Informationen");

// `programmverzeichnis` is the installation folder, ending in the separator.
QString HilfedateiPfad(const QString& programmverzeichnis);
QString NotizdateiPfad(const QString& programmverzeichnis);

// The entries of the first list in file order, then those of the second.
QList<Themeneintrag> ThemenlistenLesen(const QString& programmverzeichnis);

// The code paired with the first title in the file equal to `titel`; with no
// title, the code of the file's first entry. A title the file does not hold
// gives an empty code, which no topic carries.
QString KennungSuchen(const QString& programmverzeichnis, const std::optional<QString>& titel);

// Finds the topic block with the code `kennung`, writes its decoded body to
// the scratch file "~suhelp.tmp" (each line ended by CR LF) and gives the
// scratch file's content: the topic as an RTF document. Nothing when no
// block carries the code or the file ends inside the block. When the scratch
// file cannot be written (a write-protected installation folder), the decoded
// text is given all the same, so the topic still shows.
std::optional<QByteArray> ThemaLesen(const QString& programmverzeichnis, const QString& kennung);

// ThemaLesen, then the topic is loaded as RTF into `dokument`, replacing what
// it held. Returns false and leaves `dokument` untouched when there is no
// such topic.
bool ThemaAnzeigen(const QString& programmverzeichnis, const QString& kennung,
                   QTextDocument* dokument);

// The decoded form of one stored header or body line: every byte lowered by
// HilfeVersatz; bytes below the offset have no decoded form and are dropped.
QByteArray ZeileEntschluesseln(QByteArrayView gespeichert);
