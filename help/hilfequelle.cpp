#include "hilfequelle.h"

#include "windows1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Declares code page 1252, font 0 as a sans face and font 1 as a monospaced one, and a colour
// table whose first entry is empty, so \cf1 selects the first listed colour, the one headings use.
const QByteArray Kopf =
    QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0"
                      "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                      "{\\colortbl;\\red0\\green51\\blue128;\\red96\\green96\\blue96;}");
// Resets character formatting to font 0 at 9 points, since \fs counts half-points; each heading
// returns to \fs18 after itself.
const QByteArray Grundschrift = QByteArrayLiteral("\\plain\\f0\\fs18 ");

// Inline emphasis: **fett** and __kursiv__.
QByteArray Absatztext(const QString& text) {
    QByteArray rtf;
    bool fett = false, kursiv = false;
    qsizetype start = 0;
    // Each marker flushes the text since the previous one and toggles its style. For example, "a
    // **b** c" yields "a ", "\b ", "b", "\b0 ", " c".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = QStringView(text).mid(i);
        const bool f = rest.startsWith(u"**"), k = rest.startsWith(u"__");
        if (!f && !k)
            continue;
        rtf += RtfText(text.mid(start, i - start));
        if (f) {
            fett = !fett;
            rtf += fett ? "\\b " : "\\b0 ";
        } else {
            kursiv = !kursiv;
            rtf += kursiv ? "\\i " : "\\i0 ";
        }
        // Skips the marker's second character, so "***" toggles bold once and keeps the third star
        // as text.
        ++i;
        start = i + 1;
    }
    rtf += RtfText(text.mid(start));
    // An unclosed marker is closed here; otherwise the style would carry on into the following
    // paragraphs.
    if (fett)
        rtf += "\\b0 ";
    if (kursiv)
        rtf += "\\i0 ";
    return rtf;
}

// Sets *fehler only on failure and never clears it, so callers test it after each call; the bytes
// are taken as UTF-8.
QString Lesen(const QString& pfad, QString* fehler) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) {
        *fehler = QStringLiteral("%1: kann nicht gelesen werden").arg(pfad);
        return QString();
    }
    return QString::fromUtf8(datei.readAll());
}

} // namespace

QByteArray RtfText(const QString& text) {
    QByteArray rtf;
    for (QChar z : text) {
        const char16_t u = z.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            rtf += '\\';
            rtf += char(u);
        } else if (u == '\t') {
            rtf += "\\tab ";
        } else if (u >= 0x20 && u < 0x7F) {
            rtf += char(u);
        } else if (u == 0xA0) {
            rtf += "\\~";
        } else if (const auto b = Win1252Schreiben(QString(z)); b && u >= 0x80) {
            rtf += "\\'" + b->toHex();
        } else if (u >= 0x80) {
            rtf += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
        // Other control characters are dropped.
    }
    return rtf;
}

QList<QByteArray> MarkupNachRtf(const QStringList& zeilen) {
    // Header and base font come first and the closing brace last, so the joined lines form one RTF
    // group.
    QList<QByteArray> rtf{Kopf, Grundschrift};
    QString absatz;
    bool punkt = false;
    // Writes the gathered paragraph, as a bullet with a hanging indent when it began with "- ",
    // then resets both. An empty paragraph writes nothing, so runs of blank lines add no space.
    auto abschliessen = [&] {
        if (absatz.isEmpty())
            return;
        if (punkt)
            rtf += "\\pard\\li280\\fi-180\\sa40 \\bullet\\~" + Absatztext(absatz) + "\\par";
        else
            rtf += "\\pard\\sa100 " + Absatztext(absatz) + "\\par";
        absatz.clear();
        punkt = false;
    };
    for (const QString& roh : zeilen) {
        // Trimming lets indented lines continue a bullet and turns whitespace-only lines into
        // paragraph breaks.
        const QString zeile = roh.trimmed();
        if (zeile.isEmpty()) {
            abschliessen();
        } else if (zeile.startsWith(QLatin1String("== "))) {
            // Headings close the open paragraph and bypass Absatztext, so ** inside them stays
            // literal.
            abschliessen();
            rtf += "\\pard\\sb120\\sa60\\cf1\\b\\fs20 " + RtfText(zeile.mid(3)) +
                   "\\b0\\cf0\\fs18\\par";
        } else if (zeile.startsWith(QLatin1String("= "))) {
            abschliessen();
            rtf += "\\pard\\sa120\\cf1\\b\\fs24 " + RtfText(zeile.mid(2)) + "\\b0\\cf0\\fs18\\par";
        } else if (zeile.startsWith(QLatin1String("- "))) {
            // Later plain lines join this bullet until a blank line or another marker.
            abschliessen();
            punkt = true;
            absatz = zeile.mid(2);
        } else {
            if (!absatz.isEmpty())
                absatz += QLatin1Char(' ');
            absatz += zeile;
        }
    }
    abschliessen();
    rtf += QByteArrayLiteral("}");
    return rtf;
}

Quellergebnis QuellenLesen(const QString& ordner) {
    Quellergebnis ergebnis;
    QString& fehler = ergebnis.fehler;
    const QString inhaltPfad = QDir(ordner).filePath(QStringLiteral("inhalt.txt"));
    const QStringList inhalt = Lesen(inhaltPfad, &fehler).split(QLatin1Char('\n'));
    if (!fehler.isEmpty())
        return ergebnis;

    int liste = 0;
    QList<std::pair<QString, int>> verwendet; // code, line
    for (qsizetype n = 0; n < inhalt.size(); ++n) {
        // Removing CR lets files with CR LF line ends pass.
        const QString zeile = QString(inhalt[n]).remove(QLatin1Char('\r')).trimmed();
        const QString ort = QStringLiteral("%1:%2: ").arg(inhaltPfad).arg(n + 1);
        if (zeile.isEmpty() || zeile.startsWith(QLatin1String("//")))
            continue;
        if (zeile.startsWith(QLatin1Char('[')) && zeile.endsWith(QLatin1Char(']'))) {
            // Entries before the first "[...]" are refused below, because liste is still 0.
            if (++liste > 2) {
                fehler = ort + QStringLiteral("mehr als zwei Themenlisten");
                return ergebnis;
            }
            continue;
        }
        // The last bar splits the line, so a title may contain '|': "A | B | xy" gives the title
        // "A | B" and the code "xy".
        const qsizetype strich = zeile.lastIndexOf(QLatin1Char('|'));
        if (liste == 0 || strich < 0) {
            fehler = ort + QStringLiteral("erwartet \"[Liste]\" oder \"Titel | Kennung\"");
            return ergebnis;
        }
        const QString titel = zeile.left(strich).trimmed();
        const QString kennung = zeile.mid(strich + 1).trimmed();
        if (titel.isEmpty() || kennung.size() != 2) {
            fehler = ort + QStringLiteral("leerer Titel oder Kennung nicht aus zwei Zeichen");
            return ergebnis;
        }
        (liste == 1 ? ergebnis.inhalt.liste1 : ergebnis.inhalt.liste2).append({titel, kennung});
        // Kept with its line number, so a code that no topic carries can be reported where it is
        // used.
        verwendet.append({kennung, int(n + 1)});
    }

    QDir themen(QDir(ordner).filePath(QStringLiteral("themen")));
    // Sorted by name; this is the order of the topics in the output.
    const QStringList dateien =
        themen.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QSet<QString> kennungen;
    static const QRegularExpression kennungszeile(QStringLiteral("^Kennung:\\s*(\\S\\S)\\s*$"));
    for (const QString& name : dateien) {
        const QString pfad = themen.filePath(name);
        QStringList zeilen = Lesen(pfad, &fehler).split(QLatin1Char('\n'));
        if (!fehler.isEmpty())
            return ergebnis;
        for (QString& z : zeilen)
            z.remove(QLatin1Char('\r'));
        const auto treffer = kennungszeile.match(zeilen.value(0));
        if (!treffer.hasMatch()) {
            fehler = pfad + QStringLiteral(":1: erwartet \"Kennung: XX\" (zwei Zeichen)");
            return ergebnis;
        }
        const QString kennung = treffer.captured(1);
        // Each code may belong to one topic only; a second file with the same code is refused.
        if (kennungen.contains(kennung)) {
            fehler =
                pfad +
                QStringLiteral(":1: die Kennung %1 trägt schon ein anderes Thema").arg(kennung);
            return ergebnis;
        }
        kennungen.insert(kennung);
        // The topic's header is the code's Windows-1252 bytes; a code outside that set is refused.
        const auto kopf = Win1252Schreiben(kennung);
        if (!kopf) {
            fehler = pfad + QStringLiteral(":1: Kennung außerhalb von Windows-1252");
            return ergebnis;
        }
        // mid(1) drops the "Kennung:" line from the body.
        ergebnis.inhalt.themen.append({*kopf, MarkupNachRtf(zeilen.mid(1))});
    }
    // Checked only after all topics are read, so inhalt.txt may name them in any order; topics
    // that no list names are still kept.
    for (const auto& [kennung, zeile] : verwendet) {
        if (!kennungen.contains(kennung)) {
            fehler = QStringLiteral("%1:%2: kein Thema trägt die Kennung %3")
                         .arg(inhaltPfad)
                         .arg(zeile)
                         .arg(kennung);
            return ergebnis;
        }
    }
    return ergebnis;
}
