// The RTF reader: formats, escapes, skipped destinations, malformed input.

#include "rtfleser.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// The document's text with paragraph ends as "\n" and every other character
// as it is (no-break space, soft hyphen and line separator kept).
QString Text(const QTextDocument& dokument) {
    // toRawText is used because toPlainText turns no-break spaces into ordinary spaces, which
    // would hide what the reader produced.
    QString text = dokument.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The character format at the first character of `wort`.
QTextCharFormat FormatVon(QTextDocument& dokument, const QString& wort) {
    // The index is only valid as a cursor position because each paragraph separator counts as one
    // character in both. A word that is not found gives a default format.
    const int stelle = int(Text(dokument).indexOf(wort));
    if (stelle < 0)
        return {};
    QTextCursor cursor(&dokument);
    // Example: in " fett", the word "fett" starts at index 1, and the cursor at 2 reports the
    // format of the "f".
    cursor.setPosition(stelle + 1); // the format of the character before the position
    return cursor.charFormat();
}

// Example: Tief(2, "x", true) gives "{{x}}", and with false it gives "{{x".
QByteArray Tief(int n, const QByteArray& innen, bool schliessen) {
    return QByteArray(n, '{') + innen + (schliessen ? QByteArray(n, '}') : QByteArray());
}

} // namespace

class TestRtfLeser : public QObject {
    Q_OBJECT
private slots:
    void text_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("einfach") << QByteArray("{\\rtf1\\ansi Hallo Welt}") << "Hallo Welt";
        // The first space after \b only ends the control word and is consumed; the second space is
        // text, which gives " fett".
        QTest::newRow("Wortende-Leerzeichen gehört zum Wort")
            << QByteArray("{\\rtf1 \\b  fett}") << " fett";
        QTest::newRow("par") << QByteArray("{\\rtf1 A\\par B}") << "A\nB";
        QTest::newRow("letztes par macht keinen leeren Absatz")
            << QByteArray("{\\rtf1 A\\par B\\par}") << "A\nB";
        QTest::newRow("zwei par machen einen leeren Absatz")
            << QByteArray("{\\rtf1 A\\par\\par B}") << "A\n\nB";
        QTest::newRow("Backslash vor Zeilenende ist par")
            << QByteArray("{\\rtf1 A\\\r\nB}") << "A\nB";
        // Raw CR and LF bytes in the text are dropped, so they add no characters.
        QTest::newRow("Zeilenenden im Text zählen nicht") << QByteArray("{\\rtf1 A\r\nB}") << "AB";
        QTest::newRow("line") << QByteArray("{\\rtf1 A\\line B}") << "A\u2028B";
        QTest::newRow("tab") << QByteArray("{\\rtf1 A\\tab B}") << "A\tB";
        // Hex escapes are read as Windows-1252 bytes, not Latin-1, which is why 0x80 and 0x84 give
        // characters outside Latin-1.
        QTest::newRow("Windows-1252") << QByteArray("{\\rtf1 \\'fc\\'e4\\'80\\'84}") << "üä€„";
        QTest::newRow("Großbuchstaben-Hex") << QByteArray("{\\rtf1 \\'DC}") << "Ü";
        QTest::newRow("u mit Ersatzzeichen") << QByteArray("{\\rtf1 \\u8364?x}") << "€x";
        // A \'hh escape counts as one fallback character, so it is skipped as a whole.
        QTest::newRow("u mit hh-Ersatz") << QByteArray("{\\rtf1 \\u252\\'fcx}") << "üx";
        QTest::newRow("uc2 überspringt zwei") << QByteArray("{\\rtf1\\uc2 \\u8364xyz}") << "€z";
        QTest::newRow("uc0 überspringt nichts") << QByteArray("{\\rtf1\\uc0 \\u8364 x}") << "€x";
        QTest::newRow("uc gilt nur in der Gruppe")
            << QByteArray("{\\rtf1{\\uc2 \\u65 xy}\\u66 zw}") << "ABw";
        QTest::newRow("Ersatz endet an der Gruppe")
            << QByteArray("{\\rtf1{\\uc3 \\u65 x}yz}") << "Ayz";
        // Negative values are 16-bit two's complement: −3913 + 65536 = 61623, which is 0xF0B7.
        QTest::newRow("u negativ") << QByteArray("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
        // −10179 + 65536 = 0xD83D and −8704 + 65536 = 0xDE00. These two surrogates join into
        // U+1F600.
        QTest::newRow("Surrogatpaar")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUcs4(U"\U0001F600");
        // A high surrogate followed by no low surrogate becomes U+FFFD.
        QTest::newRow("einzelnes Surrogat wird ersetzt")
            << QByteArray("{\\rtf1 \\u-10179?a}") << "\uFFFDa";
        QTest::newRow("Sonderzeichen")
            << QByteArray("{\\rtf1 a\\~b\\-c\\_d}") << "a\u00A0b\u00ADc\u2011d";
        QTest::newRow("geschützte Klammern") << QByteArray("{\\rtf1 \\{x\\}\\\\}") << "{x}\\";
        QTest::newRow("Anführungszeichen und Striche")
            << QByteArray("{\\rtf1 \\ldblquote a\\rdblquote \\endash\\emdash\\bullet}")
            << "\u201Ca\u201D\u2013\u2014\u2022";
        // A group starting with \* and an unknown word is skipped whole, with everything inside
        // it.
        QTest::newRow("unbekanntes Ziel") << QByteArray("{\\rtf1{\\*\\geheim nicht}ja}") << "ja";
        QTest::newRow("info") << QByteArray("{\\rtf1{\\info{\\title Titel}{\\author A}}ja}")
                              << "ja";
        QTest::newRow("stylesheet") << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}ja}") << "ja";
        QTest::newRow("pict") << QByteArray("{\\rtf1{\\pict\\pngblip 89504e47}ja}") << "ja";
        // After "\bin4 ", the four raw bytes "}}\{" are skipped without being parsed. The next "}"
        // closes the group, and "ja" follows.
        QTest::newRow("bin überspringt Rohdaten")
            << QByteArray("{\\rtf1{\\*\\blob\\bin4 }}\\{}ja}") << "ja";
        QTest::newRow("Schrift- und Farbtabelle zeigen nichts")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}ja}")
            << "ja";
        QTest::newRow("Feld zeigt nur das Ergebnis")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt Link}}}") << "Link";
        // Unknown control words are dropped together with their numeric parameter.
        QTest::newRow("unbekanntes Wort") << QByteArray("{\\rtf1\\viewkind4\\foo12 ja}") << "ja";
        // Malformed input.
        QTest::newRow("Klammern zu viel") << QByteArray("a}}}b{}}c") << "abc";
        QTest::newRow("nicht geschlossen") << QByteArray("{\\rtf1 {\\b fett") << "fett";
        QTest::newRow("abgeschnittenes hh") << QByteArray("{\\rtf1 x\\'") << "x";
        QTest::newRow("halbes hh") << QByteArray("{\\rtf1 x\\'f") << "x";
        // An escape with non-hex characters is dropped, but its characters stay as text, which
        // gives "xzzy".
        QTest::newRow("ungültiges hh") << QByteArray("{\\rtf1 x\\'zzy}") << "xzzy";
        QTest::newRow("Backslash am Ende") << QByteArray("{\\rtf1 x\\") << "x";
        QTest::newRow("Wort ohne Ende") << QByteArray("{\\rtf1 x\\b") << "x";
        // A \bin count past the end of the input swallows "abc" and simply stops there.
        QTest::newRow("bin über das Ende") << QByteArray("{\\rtf1 x\\bin999999 abc") << "x";
        // A 100-letter control word is dropped whole, and its delimiting space with it.
        QTest::newRow("überlanges Wort") << "{\\rtf1 \\" + QByteArray(100, 'a') + " x}"
                                         << "x";
        // A parameter wider than any integer type must not stop the reader: the following text is
        // still shown.
        QTest::newRow("riesige Zahl") << QByteArray("{\\rtf1\\fs99999999999999999999 x}") << "x";
        // The huge skip count ends up skipping the sixteen letters "a" to "p", so "q" onward is
        // still shown.
        QTest::newRow("riesiges uc")
            << QByteArray("{\\rtf1\\uc99999\\u65 abcdefghijklmnopqrstuvwxyz}") << "Aqrstuvwxyz";
        // The explicit length of 14 keeps the embedded NUL byte inside the input. Control bytes
        // below 0x20 are dropped.
        QTest::newRow("Steuerbytes") << QByteArray("{\\rtf1 a\x01\x1f"
                                                   "b\x00"
                                                   "c}",
                                                   14)
                                     << "abc";
        // 100000 nested groups, left open or closed, must still yield their text.
        QTest::newRow("100000 offene Gruppen") << Tief(100000, "tief", false) << "tief";
        QTest::newRow("100000 Gruppen") << Tief(100000, "tief", true) + "danach"
                                        << "tiefdanach";
        QTest::newRow("leer") << QByteArray("") << "";
    }
    void text() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument dokument;
        // The text "vorher" is put in first, so every row, even the empty one, also checks that
        // RtfLesen replaces existing content.
        dokument.setPlainText(QStringLiteral("vorher"));
        RtfLesen(rtf, &dokument);
        QCOMPARE(Text(dokument), text);
    }

    void format_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("wort");
        QTest::addColumn<bool>("fett");
        QTest::addColumn<bool>("kursiv");
        QTest::addColumn<bool>("unterstrichen");
        QTest::addColumn<double>("punkte");   // 0: not set
        QTest::addColumn<QString>("schrift"); // empty: not set
        QTest::addColumn<QString>("farbe");   // empty: not set
        // Colour entry 0 is empty, so \cf1 means red and \cf2 means navy. Font 0 is Arial, which
        // \deff0 makes the default.
        const QByteArray tabellen = "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                                    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
        // Wraps a body in the header and both tables; the trailing "}" closes the outer group.
        auto r = [&](const char* rumpf) { return "{\\rtf1\\ansi\\deff0" + tabellen + rumpf + "}"; };
        QTest::newRow("b") << r("\\b fett\\b0  normal") << "fett" << true << false << false << 0.0
                           << ""
                           << "";
        QTest::newRow("b0") << r("\\b fett\\b0  normal") << "normal" << false << false << false
                            << 0.0 << ""
                            << "";
        QTest::newRow("i") << r("\\i schief") << "schief" << false << true << false << 0.0 << ""
                           << "";
        QTest::newRow("i0") << r("\\i a\\i0 b") << "b" << false << false << false << 0.0 << ""
                            << "";
        QTest::newRow("ul") << r("\\ul strich") << "strich" << false << false << true << 0.0 << ""
                            << "";
        QTest::newRow("ulnone") << r("\\ul a\\ulnone b") << "b" << false << false << false << 0.0
                                << ""
                                << "";
        QTest::newRow("ul0") << r("\\ul a\\ul0 b") << "b" << false << false << false << 0.0 << ""
                             << "";
        QTest::newRow("Gruppe stellt Format zurück")
            << r("{\\b\\i\\ul\\fs40 innen}aussen") << "aussen" << false << false << false << 0.0
            << ""
            << "";
        QTest::newRow("Gruppe erbt Format")
            << r("\\b{\\i innen}") << "innen" << true << true << false << 0.0 << ""
            << "";
        // \plain clears bold, italic, underline and size, and falls back to the \deff0 font Arial
        // instead of the \f1 set before it.
        QTest::newRow("plain") << r("\\b\\i\\ul\\fs40\\f1 a\\plain b") << "b" << false << false
                               << false << 0.0 << "Arial"
                               << "";
        // \fs counts half-points, so 30 gives 15 pt.
        QTest::newRow("fs in Halbpunkten")
            << r("\\fs30 gross") << "gross" << false << false << false << 15.0 << ""
            << "";
        // 100000 half-points would be 50000 pt, but the size is capped at 144 pt.
        QTest::newRow("fs begrenzt")
            << r("\\fs100000 riesig") << "riesig" << false << false << false << 144.0 << ""
            << "";
        QTest::newRow("f") << r("\\f1 mono") << "mono" << false << false << false << 0.0
                           << "Courier New"
                           << "";
        QTest::newRow("cf") << r("\\cf1 rot") << "rot" << false << false << false << 0.0 << ""
                            << "#ff0000";
        QTest::newRow("cf2") << r("\\cf2 blau") << "blau" << false << false << false << 0.0 << ""
                             << "#000080";
        // A font name with no semicolon runs up to the entry's closing brace.
        QTest::newRow("Schrift ohne Semikolon")
            << QByteArray("{\\rtf1{\\fonttbl{\\f3 Courier New}}\\f3 x}") << "x" << false << false
            << false << 0.0 << "Courier New"
            << "";
    }
    // When punkte is 0, the format must carry no point-size property at all, not merely a default
    // value.
    void format() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, wort);
        QFETCH(bool, fett);
        QFETCH(bool, kursiv);
        QFETCH(bool, unterstrichen);
        QFETCH(double, punkte);
        QFETCH(QString, schrift);
        QFETCH(QString, farbe);
        QTextDocument dokument;
        RtfLesen(rtf, &dokument);
        // On failure, the whole document text is printed to show what was read.
        QVERIFY2(Text(dokument).contains(wort), qPrintable(Text(dokument)));
        const QTextCharFormat f = FormatVon(dokument, wort);
        // Bold is compared through the font weight, so any weight other than QFont::Bold counts as
        // not bold.
        QCOMPARE(f.fontWeight() == QFont::Bold, fett);
        QCOMPARE(f.fontItalic(), kursiv);
        QCOMPARE(f.fontUnderline(), unterstrichen);
        if (punkte > 0)
            QCOMPARE(f.fontPointSize(), punkte);
        else
            QVERIFY(!f.hasProperty(QTextFormat::FontPointSize));
        if (!schrift.isEmpty())
            QCOMPARE(f.fontFamilies().toStringList().value(0), schrift);
        if (!farbe.isEmpty())
            QCOMPARE(f.foreground().color().name(), farbe);
    }

    void absatz_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("ausrichtung");
        QTest::newRow("qc") << QByteArray("{\\rtf1\\qc mitte\\par}") << 0 << int(Qt::AlignHCenter);
        // \pard resets the alignment for the second paragraph, while \qr stays on the first one.
        QTest::newRow("qr, dann pard")
            << QByteArray("{\\rtf1\\qr a\\par\\pard b}") << 1 << int(Qt::AlignLeft);
        QTest::newRow("qc in einer Gruppe")
            << QByteArray("{\\rtf1 a\\par{\\qc b}}") << 1 << int(Qt::AlignHCenter);
        // Alignment carries over \par, so the second paragraph is also right-aligned.
        QTest::newRow("qr bleibt über par")
            << QByteArray("{\\rtf1\\qr a\\par b}") << 1 << int(Qt::AlignRight);
    }
    void absatz() {
        QFETCH(QByteArray, rtf);
        QFETCH(int, block);
        QFETCH(int, ausrichtung);
        QTextDocument dokument;
        RtfLesen(rtf, &dokument);
        const Qt::Alignment a = dokument.findBlockByNumber(block).blockFormat().alignment();
        // A paragraph without an alignment of its own is set flush left.
        const int h = int(a & Qt::AlignHorizontal_Mask);
        QCOMPARE(h == 0 ? int(Qt::AlignLeft) : h, ausrichtung);
    }

    // Indents and spacing in twips of any size, beyond an int included: the
    // reader caps the number, the twips conversion takes every int, and the
    // paragraph gets at most 2000 pixels.
    void einzug_data() {
        QTest::addColumn<QByteArray>("wort");
        QTest::addColumn<QString>("art");
        QTest::addColumn<int>("pixel");
        // 720 twips at 15 twips per pixel is 48 pixels.
        QTest::newRow("li 720") << QByteArray("\\li720") << "links" << 48;
        QTest::newRow("li riesig") << QByteArray("\\li99999999999") << "links" << 2000;
        // A negative left indent ends at 0, but a negative first-line indent may reach −2000.
        QTest::newRow("li riesig negativ") << QByteArray("\\li-99999999999") << "links" << 0;
        QTest::newRow("ri riesig") << QByteArray("\\ri99999999999") << "rechts" << 2000;
        QTest::newRow("fi riesig negativ") << QByteArray("\\fi-99999999999") << "erste" << -2000;
        QTest::newRow("sb riesig") << QByteArray("\\sb99999999999") << "oben" << 2000;
        // Even INT_MAX twips gives only the 2000-pixel cap.
        QTest::newRow("sa riesig") << QByteArray("\\sa2147483647") << "unten" << 2000;
    }
    void einzug() {
        QFETCH(QByteArray, wort);
        QFETCH(QString, art);
        QFETCH(int, pixel);
        QTextDocument dokument;
        // \pard comes first so the word under test applies to a clean paragraph. The space only
        // ends the word.
        RtfLesen("{\\rtf1\\pard" + wort + " Text\\par}", &dokument);
        const QTextBlockFormat f = dokument.firstBlock().blockFormat();
        const qreal wert = art == "links"    ? f.leftMargin()
                           : art == "rechts" ? f.rightMargin()
                           : art == "erste"  ? f.textIndent()
                           : art == "oben"   ? f.topMargin()
                                             : f.bottomMargin();
        QCOMPARE(wert, qreal(pixel));
        // The plain text must be just "Text", which proves that the word and its number were
        // consumed.
        QCOMPARE(dokument.toPlainText(), QStringLiteral("Text"));
    }

    // The seed 4711 makes all 10000 rounds the same on every run. Each round applies 1 to 8
    // mutations to one template: overwriting a byte, inserting a fragment, truncating, or
    // duplicating up to 20 bytes from elsewhere.
    void fuzz() {
        // Mutations of well-formed documents: whatever the input, the reader
        // ends, and every character shown comes from at least one input byte.
        const QList<QByteArray> vorlagen = {
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "{\\colortbl;\\red0\\green51\\blue128;}\\plain\\f0\\fs18 \\pard\\sa120\\cf1\\b\\fs24 "
            "\\'dcberblick\\b0\\cf0\\fs18\\par \\pard\\li280\\fi-180 \\bullet\\~Text\\par}",
            "{\\rtf1{\\*\\generator x;}{\\info{\\title t}}\\uc1\\u8364?\\u-3913\\'3f "
            "{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt Link}}\\line\\tab\\~\\-\\_}",
            "{\\rtf1{\\pict\\bin3 {}}x}{\\stylesheet{\\s1 a;}}\\{\\}\\\\ \\qc\\ul x\\ulnone\\par}",
        };
        const QList<QByteArray> einschub = {"{",       "}",       "\\",        "\\'",        "\\'f",
                                            "\\u",     "\\u-",    "\\uc9 ",    "\\bin5 ",    "\\*",
                                            ";",       "\\par ",  "\\fonttbl", "\\colortbl", "\\f",
                                            "\\cf99 ", "\\fs-4 ", "\xff",      "\r\n"};
        QRandomGenerator zufall(4711);
        for (int runde = 0; runde < 10000; ++runde) {
            QByteArray rtf = vorlagen[zufall.bounded(vorlagen.size())];
            const int schritte = 1 + zufall.bounded(8);
            // A truncation can leave the input empty. The loop then stops, since there is no
            // position left to pick.
            for (int s = 0; s < schritte && !rtf.isEmpty(); ++s) {
                const int stelle = zufall.bounded(int(rtf.size()));
                switch (zufall.bounded(4)) {
                case 0:
                    rtf[stelle] = char(zufall.bounded(256));
                    break;
                case 1:
                    rtf.insert(stelle, einschub[zufall.bounded(einschub.size())]);
                    break;
                case 2:
                    rtf.truncate(stelle);
                    break;
                default:
                    // mid returns fewer than 20 bytes when the start lies near the end.
                    rtf.insert(stelle, rtf.mid(zufall.bounded(int(rtf.size())), 20));
                    break;
                }
            }
            QTextDocument dokument;
            RtfLesen(rtf, &dokument);
            // On failure, the mutated input is printed as hex so the case can be rerun.
            QVERIFY2(dokument.toRawText().size() <= rtf.size(), rtf.toHex().constData());
        }
    }
};

// QTEST_MAIN builds the application and runs the private slots of TestRtfLeser.
QTEST_MAIN(TestRtfLeser)
#include "test_rtfleser.moc"
