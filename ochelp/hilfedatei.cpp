#include "hilfedatei.h"

#include "hilfeversatz.h"
#include "rtfleser.h"
#include "windows1252.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTextDocument>

#include <filesystem>
#include <system_error>

namespace {

// Reads the help file line by line. Lines end in CR LF; a bare LF is taken as
// a line end too, and a last line without any end still counts.
class Zeilenleser {
public:
    explicit Zeilenleser(const QString& pfad) : datei(pfad) {
        offen = datei.open(QIODevice::ReadOnly);
    }

    // The next line without its end, or nothing at the end of the file (or
    // when the file could not be opened or read).
    std::optional<QByteArray> Lesen() {
        if (!offen || datei.atEnd())
            return std::nullopt;
        QByteArray zeile = datei.readLine();
        if (zeile.isEmpty())
            return std::nullopt; // a read error counts as the end
        if (zeile.endsWith('\n'))
            zeile.chop(1);
        if (zeile.endsWith('\r'))
            zeile.chop(1);
        return zeile;
    }

    // Reads single lines up to and including the next closing line. False
    // when the file ends first.
    bool BisSchlusszeile() {
        while (const auto zeile = Lesen()) {
            if (*zeile == Schlusszeile)
                return true;
        }
        return false;
    }

private:
    QFile datei;
    bool offen = false;
};

// The scratch file is made afresh under a name of its own and then renamed
// over "~suhelp.tmp": whatever stood there (a file, a symbolic or hard link
// to some other file) is replaced, never written through.
bool NotizdateiSchreiben(const QString& programmverzeichnis, const QByteArray& text) {
    QTemporaryFile neu(programmverzeichnis + QStringLiteral("~suhelp-XXXXXX.tmp"));
    if (!neu.open() || neu.write(text) != text.size() || !neu.flush())
        return false;
    neu.close();
    std::error_code fehler;
    std::filesystem::rename(
        std::filesystem::path(neu.fileName().toStdU16String()),
        std::filesystem::path(NotizdateiPfad(programmverzeichnis).toStdU16String()), fehler);
    if (fehler)
        return false; // `neu` removes the new file
    neu.setAutoRemove(false);
    return true;
}

} // namespace

QString HilfedateiPfad(const QString& programmverzeichnis) {
    return programmverzeichnis + QLatin1StringView(Hilfedateiname);
}

QString NotizdateiPfad(const QString& programmverzeichnis) {
    return programmverzeichnis + QLatin1StringView(Notizdateiname);
}

QByteArray ZeileEntschluesseln(QByteArrayView gespeichert) {
    QByteArray text;
    text.reserve(gespeichert.size());
    for (char c : gespeichert) {
        const int code = static_cast<unsigned char>(c);
        if (code >= HilfeVersatz)
            text.append(char(code - HilfeVersatz));
    }
    return text;
}

QList<Themeneintrag> ThemenlistenLesen(const QString& programmverzeichnis) {
    QList<Themeneintrag> eintraege;
    Zeilenleser leser(HilfedateiPfad(programmverzeichnis));
    for (int liste = 1; liste <= 2; ++liste) {
        for (;;) {
            const auto titel = leser.Lesen();
            const auto kennung = titel ? leser.Lesen() : std::nullopt;
            if (!kennung)
                return eintraege; // the file ends inside this list
            if (*kennung == Schlusszeile)
                break; // the closing pair; its first line is never listed
            const QString text = Win1252Lesen(*titel);
            const bool notiz = liste == 1 && text == TitelCopyright;
            eintraege.append({text, notiz ? BildNotiz : BildBuch});
        }
    }
    return eintraege;
}

QString KennungSuchen(const QString& programmverzeichnis, const std::optional<QString>& titel) {
    // Two lines at a time from the start, heedless of the lists' closing
    // pairs: each closing pair takes the place of one entry, so the walk stays
    // in step across both lists.
    Zeilenleser leser(HilfedateiPfad(programmverzeichnis));
    for (;;) {
        const auto erste = leser.Lesen();
        const auto zweite = erste ? leser.Lesen() : std::nullopt;
        if (!zweite)
            return QString();
        if (!titel || Win1252Lesen(*erste) == *titel)
            return Win1252Lesen(*zweite);
    }
}

std::optional<QByteArray> ThemaLesen(const QString& programmverzeichnis, const QString& kennung) {
    Zeilenleser leser(HilfedateiPfad(programmverzeichnis));
    if (!leser.BisSchlusszeile() || !leser.BisSchlusszeile())
        return std::nullopt; // the file ends inside the lists

    for (;;) {
        const auto kopf = leser.Lesen();
        if (!kopf)
            return std::nullopt; // no block carries the code
        if (*kopf == Schlusszeile)
            continue; // a block without header: nothing to match, go on
        // The code is the first and the last decoded character of the
        // header; one character makes a code of that character twice. An
        // empty header carries no code.
        const QByteArray k = ZeileEntschluesseln(*kopf);
        const char code[2] = {k.isEmpty() ? '\0' : k.front(), k.isEmpty() ? '\0' : k.back()};
        const bool passt = !k.isEmpty() && Win1252Lesen(QByteArrayView(code, 2)) == kennung;
        if (passt)
            break;
        if (!leser.BisSchlusszeile())
            return std::nullopt;
    }

    QByteArray text;
    for (;;) {
        const auto zeile = leser.Lesen();
        if (!zeile)
            return std::nullopt; // cut off inside the block: nothing is shown
        if (*zeile == Schlusszeile)
            break;
        text += ZeileEntschluesseln(*zeile);
        text += "\r\n";
    }
    NotizdateiSchreiben(programmverzeichnis, text);
    // What is shown is exactly what the scratch file received; a scratch
    // file that could not be written leaves the text read here all the same.
    return text;
}

bool ThemaAnzeigen(const QString& programmverzeichnis, const QString& kennung,
                   QTextDocument* dokument) {
    const auto rtf = ThemaLesen(programmverzeichnis, kennung);
    if (!rtf)
        return false;
    RtfLesen(*rtf, dokument);
    return true;
}
