#include "rtfleser.h"

#include "common/twips.h"
#include "windows1252.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>
#include <vector>

namespace {

// Where a group's characters go: into the text, nowhere, into the current font name, or into the
// colour table, where only ";" matters.
enum class Ziel { Text, Ueberspringen, Schrifttabelle, Farbtabelle };

// What a group inherits from its parent and gets back at its end.
struct Gruppe {
    QTextCharFormat zeichen;
    QTextBlockFormat absatz;
    // Starts at 1, the RTF default, and is inherited by nested groups like the formats.
    int uc = 1; // bytes of fallback after \uN
    Ziel ziel = Ziel::Text;
};

// Words whose groups hold nothing to show.
bool IstUebersprungenesZiel(QByteArrayView wort) {
    // Matching is exact and case-sensitive. A match marks the current group as skipped, and nested
    // groups copy that state, so everything up to its closing brace is dropped.
    static const char* const namen[] = {
        "info",         "stylesheet",    "pict",
        "header",       "headerl",       "headerr",
        "headerf",      "footer",        "footerl",
        "footerr",      "footerf",       "object",
        "fldinst",      "themedata",     "colorschememapping",
        "latentstyles", "listtable",     "listoverridetable",
        "rsidtbl",      "generator",     "xmlnstbl",
        "mmathPr",      "filetbl",       "revtbl",
        "datastore",    "nonshppict",    "shp",
        "shpinst",      "footnote",      "annotation",
        "bkmkstart",    "bkmkend",       "author",
        "operator",     "title",         "subject",
        "keywords",     "comment",       "doccomm",
        "company",      "creatim",       "revtim",
        "printim",      "buptim",        "xe",
        "tc",           "template",      "pgdsctbl",
        "userprops",    "wgrffmtfilter", "pnseclvl",
        "listtext",     "pntext",        "pntxta",
        "pntxtb",       "falt",          "panose",
        "fontemb",      "fontfile",
    };
    for (const char* name : namen) {
        if (wort == QByteArrayView(name))
            return true;
    }
    return false;
}

bool IstHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexWert(char c) {
    if (c <= '9')
        return c - '0';
    // `c | 0x20` lowers 'A'..'F', so both 'B' and 'b' give 11. The caller has already checked
    // IstHex.
    return (c | 0x20) - 'a' + 10;
}

bool IstBuchstabe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Leser {
public:
    // The cursor starts at the document's beginning; RtfLesen clears the document beforehand.
    Leser(QByteArrayView rtf, QTextDocument* dokument)
        : daten(rtf), dok(dokument), cursor(dokument) {}

    void Lesen();

private:
    Gruppe& G() { return stapel.back(); }
    void Oeffnen();
    void Schliessen();
    void Steuerwort(QByteArrayView wort, bool hatZahl, int zahl);
    void Steuerzeichen(char c);
    void Zeichen(QChar z);
    void Byte(unsigned char b);
    void Ausgeben();
    void Absatz();
    void AbsatzBeginnen();
    void Schriftart(int nummer);

    QByteArrayView daten;
    qsizetype pos = 0;
    QTextDocument* dok;
    QTextCursor cursor;
    // The bottom entry is the document level and is never popped; each opened group pushes a copy
    // of the top entry.
    std::vector<Gruppe> stapel;
    int ueberTiefe = 0; // groups opened beyond RtfMaxTiefe, sharing the top state

    QString puffer;           // text waiting to be inserted with the current format
    bool absatzOffen = false; // a \par was read; its paragraph is not made yet
    int fallbackRest = 0;

    QHash<int, QString> schriften;
    int schriftNummer = 0;
    QString schriftName;
    // -1 means no \deff was read, so \plain then sets no font family.
    int standardSchrift = -1;

    QList<QColor> farben;
    // -1 means the colour word was not given in the current table entry.
    int rot = -1, gruen = -1, blau = -1;
};

void Leser::Lesen() {
    // Oeffnen never lets the stack grow past RtfMaxTiefe, so with this reservation no push
    // reallocates the stack under references taken from G().
    stapel.reserve(RtfMaxTiefe);
    stapel.push_back(Gruppe{});
    while (pos < daten.size()) {
        const char c = daten[pos++];
        switch (c) {
        case '{':
            // A brace ends any fallback run, so fallback characters never reach across a group
            // boundary.
            fallbackRest = 0;
            Oeffnen();
            break;
        case '}':
            fallbackRest = 0;
            Schliessen();
            break;
        case '\\': {
            if (pos >= daten.size())
                break; // a lone backslash at the end
            const char n = daten[pos];
            if (IstBuchstabe(n)) {
                const qsizetype start = pos;
                while (pos < daten.size() && IstBuchstabe(daten[pos]))
                    ++pos;
                // Words are at most 32 letters; longer runs are not words of
                // RTF and are passed over as a whole.
                const QByteArrayView wort = daten.sliced(start, pos - start);
                // A minus belongs to the number only when a digit follows; in "\li-x" the '-'
                // stays in the input and is read as text.
                bool negativ = false;
                if (pos + 1 < daten.size() && daten[pos] == '-' && daten[pos + 1] >= '0' &&
                    daten[pos + 1] <= '9') {
                    negativ = true;
                    ++pos;
                }
                bool hatZahl = false;
                long long wert = 0;
                while (pos < daten.size() && daten[pos] >= '0' && daten[pos] <= '9') {
                    hatZahl = true;
                    // Further digits are still consumed, but the value stops growing at 10^11 and
                    // is then held to INT_MAX, so "\fs99999999999999" gives INT_MAX and the
                    // negative form gives -INT_MAX.
                    if (wert < 100000000000LL)
                        wert = wert * 10 + (daten[pos] - '0');
                    ++pos;
                }
                if (pos < daten.size() && daten[pos] == ' ')
                    ++pos; // the blank that ends a word belongs to it
                wert = std::min<long long>(wert, std::numeric_limits<int>::max());
                const int zahl = int(negativ ? -wert : wert);
                // A run longer than 32 letters is dropped, though inside a fallback run it still
                // counts as one character.
                if (wort.size() <= 32)
                    Steuerwort(wort, hatZahl, zahl);
                else if (fallbackRest > 0)
                    --fallbackRest;
            } else {
                // A control symbol is the one character after the backslash.
                ++pos;
                Steuerzeichen(n);
            }
            break;
        }
        // Raw CR, LF and NUL in RTF are not content; a paragraph break needs \par or an escaped
        // line end.
        case '\r':
        case '\n':
        case '\0':
            break;
        default:
            Byte(static_cast<unsigned char>(c));
            break;
        }
    }
    Ausgeben();
}

void Leser::Oeffnen() {
    // Pending text is flushed first so that it keeps the format of the group it was read in.
    Ausgeben();
    // Groups past the limit get no state of their own, so format words inside them act on the top
    // group and stay in force after they close.
    if (int(stapel.size()) >= RtfMaxTiefe) {
        ++ueberTiefe;
        return;
    }
    stapel.push_back(G());
}

void Leser::Schliessen() {
    Ausgeben();
    if (ueberTiefe > 0) {
        --ueberTiefe;
        return;
    }
    // Ignoring a surplus closing brace keeps the bottom entry, so G() always has a group.
    if (stapel.size() <= 1)
        return; // a closing brace too many
    const Ziel ziel = G().ziel;
    // A font entry ends with its group even when the ";" is missing.
    if (ziel == Ziel::Schrifttabelle && !schriftName.trimmed().isEmpty()) {
        // At most 4096 fonts are kept, each name cut to 256 characters.
        if (schriften.size() < 4096)
            schriften.insert(schriftNummer, schriftName.trimmed().left(256));
        schriftName.clear();
    }
    stapel.pop_back();
}

void Leser::Byte(unsigned char b) {
    if (b == '\t') {
        Zeichen(QLatin1Char('\t'));
        return;
    }
    // Other control bytes are dropped and do not count as fallback characters.
    if (b < 0x20)
        return;
    Zeichen(Win1252Zeichen(b));
}

void Leser::Zeichen(QChar z) {
    // The fallback check comes before the destination, so a fallback character is dropped in every
    // destination.
    if (fallbackRest > 0) {
        --fallbackRest;
        return;
    }
    switch (G().ziel) {
    case Ziel::Text:
        puffer.append(z);
        break;
    case Ziel::Ueberspringen:
        break;
    case Ziel::Schrifttabelle:
        // ";" ends a font entry. Names stop growing at 1024 characters and are then trimmed and
        // cut to 256.
        if (z == QLatin1Char(';')) {
            if (schriften.size() < 4096)
                schriften.insert(schriftNummer, schriftName.trimmed().left(256));
            schriftName.clear();
        } else if (schriftName.size() < 1024) {
            schriftName.append(z);
        }
        break;
    case Ziel::Farbtabelle:
        // "{\colortbl;\red255\green0\blue0;}" gives entry 0 as the invalid "auto" colour and entry
        // 1 as red. Values out of 0..255 are held to that range.
        if (z == QLatin1Char(';')) {
            if (farben.size() < 4096) {
                // An entry without any colour word is the "auto" colour.
                farben.append(
                    rot < 0 && gruen < 0 && blau < 0
                        ? QColor()
                        : QColor(qBound(0, rot, 255), qBound(0, gruen, 255), qBound(0, blau, 255)));
            }
            rot = gruen = blau = -1;
        }
        break;
    }
}

void Leser::Ausgeben() {
    if (puffer.isEmpty())
        return;
    // An unpaired surrogate from \uN has no character; show the replacement.
    for (qsizetype i = 0; i < puffer.size(); ++i) {
        const QChar z = puffer[i];
        if (z.isHighSurrogate() && i + 1 < puffer.size() && puffer[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (z.isSurrogate())
            puffer[i] = QChar::ReplacementCharacter;
    }
    // A pending paragraph is opened first so that this text lands in the new block. The block
    // format is set here too, because the document's first block is never made by insertBlock.
    AbsatzBeginnen();
    cursor.setBlockFormat(G().absatz);
    cursor.insertText(puffer, G().zeichen);
    puffer.clear();
}

void Leser::AbsatzBeginnen() {
    if (!absatzOffen)
        return;
    absatzOffen = false;
    cursor.insertBlock(G().absatz, G().zeichen);
    cursor.setBlockFormat(G().absatz);
}

void Leser::Absatz() {
    // \par inside skipped groups or tables adds no paragraph.
    if (G().ziel != Ziel::Text)
        return;
    Ausgeben();
    // The next paragraph begins with its first text, so that a last \par
    // leaves no empty paragraph behind; two \par in a row make one.
    AbsatzBeginnen();
    absatzOffen = true;
}

void Leser::Schriftart(int nummer) {
    const auto it = schriften.constFind(nummer);
    // An unknown number or an empty name leaves the font family as it was.
    if (it != schriften.constEnd() && !it->isEmpty())
        G().zeichen.setFontFamilies({*it});
}

void Leser::Steuerzeichen(char c) {
    switch (c) {
    case '\\':
    case '{':
    case '}':
        Zeichen(QLatin1Char(c));
        break;
    case '~':
        Zeichen(QChar(0x00A0)); // no-break space
        break;
    case '-':
        Zeichen(QChar(0x00AD)); // optional hyphen
        break;
    case '_':
        Zeichen(QChar(0x2011)); // no-break hyphen
        break;
    case '\'': {
        // \'hh; a cut-off or malformed escape is dropped.
        if (pos + 1 < daten.size() && IstHex(daten[pos]) && IstHex(daten[pos + 1])) {
            // "\'e4" gives 228, decoded as Windows-1252. A tab goes through as a tab, other values
            // below 0x20 are dropped but still use up one fallback character.
            const int wert = HexWert(daten[pos]) * 16 + HexWert(daten[pos + 1]);
            pos += 2;
            if (wert == '\t')
                Zeichen(QLatin1Char('\t'));
            else if (wert >= 0x20)
                Zeichen(Win1252Zeichen(static_cast<unsigned char>(wert)));
            else if (fallbackRest > 0)
                --fallbackRest;
        } else {
            // The hex digits that are there are passed over too: in "\'4z" the '4' is dropped and
            // 'z' is read as text.
            while (pos < daten.size() && IstHex(daten[pos]))
                ++pos;
        }
        break;
    }
    case '*':
        // {\* ...}: a destination this reader may not know; skipped unless a
        // known word of the group says otherwise (none does here).
        Ausgeben();
        // In "{\*\foo ...}" the current group is the one just opened, so only that group's content
        // is skipped.
        G().ziel = Ziel::Ueberspringen;
        break;
    case '\r':
    case '\n':
        // A backslash followed by a raw line end acts as \par.
        Absatz();
        break;
    case '\t':
        Zeichen(QLatin1Char('\t'));
        break;
    default:
        // \: \| and unknown symbols stand for nothing here.
        if (fallbackRest > 0)
            --fallbackRest;
        break;
    }
}

void Leser::Steuerwort(QByteArrayView wort, bool hatZahl, int zahl) {
    // Inside a fallback run after \uN a control word counts as one character.
    if (fallbackRest > 0 && wort != "bin") {
        --fallbackRest;
        return;
    }

    // The skip test comes before the check below, so these words also mark groups inside tables as
    // skipped.
    if (IstUebersprungenesZiel(wort)) {
        Ausgeben();
        G().ziel = Ziel::Ueberspringen;
        return;
    }
    if (wort == "bin") {
        // Raw binary data of `zahl` bytes follows; never shown.
        const qsizetype n = hatZahl && zahl > 0 ? qsizetype(zahl) : 0;
        // The count is held to the bytes left; a missing, zero or negative count skips nothing.
        pos += std::min(n, daten.size() - pos);
        return;
    }
    // Inside a skipped group every other word is ignored, including \par and format words.
    if (G().ziel == Ziel::Ueberspringen)
        return;

    if (wort == "fonttbl") {
        Ausgeben();
        G().ziel = Ziel::Schrifttabelle;
        return;
    }
    if (wort == "colortbl") {
        Ausgeben();
        G().ziel = Ziel::Farbtabelle;
        rot = gruen = blau = -1;
        return;
    }

    if (G().ziel == Ziel::Schrifttabelle) {
        if (wort == "f") {
            schriftNummer = zahl;
            schriftName.clear();
        }
        return;
    }
    if (G().ziel == Ziel::Farbtabelle) {
        if (wort == "red")
            rot = zahl;
        else if (wort == "green")
            gruen = zahl;
        else if (wort == "blue")
            blau = zahl;
        return;
    }

    QTextCharFormat& z = G().zeichen;
    QTextBlockFormat& a = G().absatz;
    // Toggle words: "\b" and "\b1" switch on, "\b0" switches off.
    const bool an = !hatZahl || zahl != 0;
    // Flushing before a format change keeps the text read so far in the old format.
    auto formatWechsel = [this] { Ausgeben(); };

    if (wort == "par" || wort == "sect" || wort == "page") {
        Absatz();
    } else if (wort == "line") {
        Zeichen(QChar::LineSeparator);
    } else if (wort == "tab") {
        Zeichen(QLatin1Char('\t'));
    } else if (wort == "u") {
        int code = zahl;
        if (code < 0)
            code += 65536;
        if (code >= 0 && code <= 0xFFFF && code != 0)
            Zeichen(QChar(char16_t(code)));
        fallbackRest = G().uc;
    } else if (wort == "uc") {
        // Held to 0..16.
        G().uc = qBound(0, zahl, 16);
    } else if (wort == "bullet") {
        Zeichen(QChar(0x2022));
    } else if (wort == "emdash") {
        Zeichen(QChar(0x2014));
    } else if (wort == "endash") {
        Zeichen(QChar(0x2013));
    } else if (wort == "lquote") {
        Zeichen(QChar(0x2018));
    } else if (wort == "rquote") {
        Zeichen(QChar(0x2019));
    } else if (wort == "ldblquote") {
        Zeichen(QChar(0x201C));
    } else if (wort == "rdblquote") {
        Zeichen(QChar(0x201D));
    } else if (wort == "emspace" || wort == "enspace" || wort == "qmspace") {
        Zeichen(QLatin1Char(' '));
    } else if (wort == "b") {
        formatWechsel();
        z.setFontWeight(an ? QFont::Bold : QFont::Normal);
    } else if (wort == "i") {
        formatWechsel();
        z.setFontItalic(an);
    } else if (wort == "ul" || wort == "uld" || wort == "uldb" || wort == "uldash" ||
               wort == "ulw" || wort == "ulth" || wort == "ulwave") {
        formatWechsel();
        z.setFontUnderline(an);
    } else if (wort == "ulnone") {
        formatWechsel();
        z.setFontUnderline(false);
    } else if (wort == "strike") {
        formatWechsel();
        z.setFontStrikeOut(an);
    } else if (wort == "super") {
        formatWechsel();
        z.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (wort == "sub") {
        formatWechsel();
        z.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (wort == "nosupersub") {
        formatWechsel();
        z.setVerticalAlignment(QTextCharFormat::AlignNormal);
    } else if (wort == "fs") {
        formatWechsel();
        // Half-points; sizes out of reason are held to 1..144 points.
        if (hatZahl && zahl > 0)
            z.setFontPointSize(qBound(1.0, zahl / 2.0, 144.0));
    } else if (wort == "f") {
        formatWechsel();
        Schriftart(zahl);
    } else if (wort == "deff") {
        standardSchrift = zahl;
    } else if (wort == "plain") {
        formatWechsel();
        z = QTextCharFormat();
        if (standardSchrift >= 0)
            Schriftart(standardSchrift);
    } else if (wort == "cf") {
        formatWechsel();
        // Index 0, an index outside the table or an "auto" entry clears the colour, so the text
        // takes the document default.
        if (zahl > 0 && zahl < farben.size() && farben[zahl].isValid())
            z.setForeground(farben[zahl]);
        else
            z.clearForeground();
    } else if (wort == "highlight" || wort == "cb") {
        formatWechsel();
        if (zahl > 0 && zahl < farben.size() && farben[zahl].isValid())
            z.setBackground(farben[zahl]);
        else
            z.clearBackground();
    } else if (wort == "pard") {
        a = QTextBlockFormat();
    } else if (wort == "ql") {
        a.setAlignment(Qt::AlignLeft);
    } else if (wort == "qr") {
        a.setAlignment(Qt::AlignRight);
    } else if (wort == "qc") {
        a.setAlignment(Qt::AlignHCenter);
    } else if (wort == "qj") {
        a.setAlignment(Qt::AlignJustify);
    } else if (wort == "li") {
        // Twips are turned into pixels by Px and held to 0..2000; only \fi may be negative, for a
        // hanging first line.
        a.setLeftMargin(qBound(0, Px(zahl), 2000));
    } else if (wort == "ri") {
        a.setRightMargin(qBound(0, Px(zahl), 2000));
    } else if (wort == "fi") {
        a.setTextIndent(qBound(-2000, Px(zahl), 2000));
    } else if (wort == "sb") {
        a.setTopMargin(qBound(0, Px(zahl), 2000));
    } else if (wort == "sa") {
        a.setBottomMargin(qBound(0, Px(zahl), 2000));
    }
    // Every other word (\rtf1, \ansi, \ansicpg1252, \viewkind4, ...) changes
    // nothing that this reader shows.
}

} // namespace

void RtfLesen(QByteArrayView rtf, QTextDocument* dokument) {
    // The document is cleared first so that it holds only this RTF; the reader is temporary and
    // keeps no state between calls.
    dokument->clear();
    Leser(rtf, dokument).Lesen();
}
