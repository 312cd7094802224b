#include "hilfefenster.h"

#include "bilder.h"
#include "hilfedatei.h"

#include "common/sanduhr.h"
#include "common/twips.h"
#include "common/verzeichnis.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

// Places and sizes of the controls, in twips.
namespace {
constexpr int LeisteHoehe = 480;
constexpr int KnopfLinks[2] = {120, 1440};
constexpr int KnopfOben = 60, KnopfBreite = 1215, KnopfHoehe = 360;
constexpr int BeschriftungLinks = 480, BeschriftungOben = 75;
constexpr int Line1Y = 450, Line2Y = 465;
constexpr int ListeLinks = 60, ListeOben = 600, ListeBreite = 3495, ListeHoehe = 3885;
constexpr int ListeAbstandUnten = 120;
constexpr int TextLinks = 3600, TextOben = 480, TextBreite = 3495, TextHoehe = 5175;
constexpr int FensterBreite = 8400, FensterHoehe = 6600;
constexpr int UeberMitte = 120;
constexpr int RuecksetzenMs = 3000;
} // namespace

Symbolknopf::Symbolknopf(QWidget* eltern) : QWidget(eltern) {
    setMouseTracking(true);
}

void Symbolknopf::Setzen(const QPixmap& bild, Aussehen aussehen) {
    bildchen = bild;
    aktuell = aussehen;
    update();
}

void Symbolknopf::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.drawPixmap(0, 0, bildchen);
    if (aktuell == Aussehen::Normal)
        return;
    // Raised: light along the top and left, dark along the bottom and right;
    // sunken the other way round.
    const QColor hell = palette().color(QPalette::Light);
    const QColor dunkel = palette().color(QPalette::Dark);
    const bool erhaben = aktuell == Aussehen::Erhaben;
    const int r = width() - 1, u = height() - 1;
    p.setPen(erhaben ? hell : dunkel);
    p.drawLine(0, 0, r, 0);
    p.drawLine(0, 0, 0, u);
    p.setPen(erhaben ? dunkel : hell);
    p.drawLine(0, u, r, u);
    p.drawLine(r, 0, r, u);
}

void Symbolknopf::mouseMoveEvent(QMouseEvent*) {
    emit bewegt();
}

void Symbolknopf::mousePressEvent(QMouseEvent*) {
    emit gedrueckt();
}

void Leiste::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, Px(Line1Y), width(), Px(Line1Y));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, Px(Line2Y), width(), Px(Line2Y));
}

Hilfefenster::Hilfefenster(const QString& kennung) : QWidget(nullptr) {
    setWindowTitle(QStringLiteral("Hilfethemen zu Quarnel"));
    setWindowIcon(Programmsymbol());

    // The small dialog font of the toolbar captions and the list: captions in
    // the application's larger default font would not fit their buttons.
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);

    Picture1 = new Leiste(this);
    const QString beschriftung[2] = {QStringLiteral("Kopieren"), QStringLiteral("Drucken")};
    for (int i = 0; i < 2; ++i) {
        sym[i] = new Symbolknopf(Picture1);
        sym[i]->setGeometry(PxRect(KnopfLinks[i], KnopfOben, KnopfBreite, KnopfHoehe));
        sym[i]->setToolTip(beschriftung[i]);
        sym[i]->Setzen(symbolvorrat.sym(i), Symbolknopf::Aussehen::Normal);
        auto* label = new QLabel(beschriftung[i], sym[i]);
        label->setFont(arial);
        label->move(PxPoint(BeschriftungLinks, BeschriftungOben));
        label->adjustSize();
        // The caption is part of the button: the pointer over it hovers and
        // presses the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        (i == 0 ? Label1 : Label3) = label;
        connect(sym[i], &Symbolknopf::bewegt, this, [this, i] { Schweben(i); });
        connect(sym[i], &Symbolknopf::gedrueckt, this, [this, i] { Druecken(i); });
    }

    ImageList1.insert(BildBuch, QIcon(BuchZeichnen()));
    ImageList1.insert(BildNotiz, QIcon(NotizZeichnen()));

    ListView1 = new QListWidget(this);
    ListView1->setGeometry(PxRect(ListeLinks, ListeOben, ListeBreite, ListeHoehe));
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setUniformItemSizes(true);
    ListView1->setFont(arial);
    QPalette listenfarben = ListView1->palette();
    listenfarben.setColor(QPalette::Base, listenfarben.color(QPalette::Button));
    listenfarben.setColor(QPalette::Text, listenfarben.color(QPalette::WindowText));
    ListView1->setPalette(listenfarben);
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);

    RichTextBox1 = new QTextEdit(this);
    RichTextBox1->setGeometry(PxRect(TextLinks, TextOben, TextBreite, TextHoehe));
    RichTextBox1->setReadOnly(true);
    // Read-only, but the text can be selected with mouse and keyboard for
    // "Kopieren" and "Drucken". Its background stays the window-background
    // colour (QPalette::Base) of the text box.
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(RuecksetzenMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Hilfefenster::Timer1_Timer);

    // Start: installation folder, always above other windows, size and
    // place, the topic list, the topic asked for, the layout.
    Programmverzeichnis = ProgrammverzeichnisLesen();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    AussenmassSetzen();
    ListView1->clear();
    for (const Themeneintrag& eintrag : ThemenlistenLesen(Programmverzeichnis))
        new QListWidgetItem(ImageList1.value(eintrag.bild), eintrag.titel, ListView1);
    ThemaAnzeigen(kennung);
    Anordnen();
}

Hilfefenster::~Hilfefenster() = default;

// The outer size (frame included) is 8400 × 6600 twips; the window is centred
// across and sits 120 twips above the vertical centre of the screen. The
// frame is known only once the platform window exists, so this runs again
// when the window is first shown.
void Hilfefenster::AussenmassSetzen() {
    const QSize rahmen = frameGeometry().size() - geometry().size();
    resize(PxSize(FensterBreite, FensterHoehe) - rahmen);
    if (const QScreen* bildschirm = QGuiApplication::primaryScreen()) {
        const QRect g = bildschirm->geometry();
        const int links = Tw(g.width()) / 2 - FensterBreite / 2;
        const int oben = Tw(g.height()) / 2 - FensterHoehe / 2 - UeberMitte;
        move(g.topLeft() + PxPoint(links, oben)); // the frame's top left corner
    }
}

void Hilfefenster::showEvent(QShowEvent*) {
    if (aussenmassGesetzt)
        return;
    aussenmassGesetzt = true;
    AussenmassSetzen();
}

void Hilfefenster::resizeEvent(QResizeEvent*) {
    Anordnen();
}

void Hilfefenster::Anordnen() {
    Picture1->setGeometry(0, 0, width(), Px(LeisteHoehe));
    // Sizes worked out below zero (a tiny or minimised window) are refused;
    // that control keeps its previous size.
    const int innenBreite = Tw(width());
    const int innenHoehe = Tw(height());
    QRect text = RichTextBox1->geometry();
    if (const int b = innenBreite - TextLinks; b >= 0)
        text.setWidth(Px(b));
    if (const int h = innenHoehe - TextOben; h >= 0)
        text.setHeight(Px(h));
    RichTextBox1->setGeometry(text);
    if (const int h = innenHoehe - ListeOben - ListeAbstandUnten; h >= 0) {
        QRect liste = ListView1->geometry();
        liste.setHeight(Px(h));
        ListView1->setGeometry(liste);
    }
}

void Hilfefenster::ThemaAnzeigen(const QString& kennung) {
    // A new topic starts at its top, with no selection left from the old one.
    if (::ThemaAnzeigen(Programmverzeichnis, kennung, RichTextBox1->document()))
        RichTextBox1->moveCursor(QTextCursor::Start);
}

void Hilfefenster::AuswahlAnzeigen() {
    std::optional<QString> titel;
    const QList<QListWidgetItem*> auswahl = ListView1->selectedItems();
    if (!auswahl.isEmpty())
        titel = auswahl.first()->text();
    ThemaAnzeigen(KennungSuchen(Programmverzeichnis, titel));
}

bool Hilfefenster::eventFilter(QObject* objekt, QEvent* ereignis) {
    const auto taste = [ereignis] { return static_cast<QKeyEvent*>(ereignis)->key(); };
    if (objekt == ListView1->viewport() && ereignis->type() == QEvent::MouseButtonDblClick) {
        // Let the list select the entry under the pointer first.
        QTimer::singleShot(0, this, &Hilfefenster::AuswahlAnzeigen);
    } else if (objekt == ListView1 && ereignis->type() == QEvent::KeyPress) {
        if (taste() == Qt::Key_Return || taste() == Qt::Key_Enter) {
            AuswahlAnzeigen();
        } else if (taste() == Qt::Key_Escape) {
            close();
            return true;
        }
    } else if (objekt == ListView1 && ereignis->type() == QEvent::KeyRelease) {
        // Every key release shows the selected entry's topic, so walking
        // through the list with the cursor keys shows each topic in turn.
        AuswahlAnzeigen();
    } else if (objekt == RichTextBox1 && ereignis->type() == QEvent::KeyPress &&
               taste() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(objekt, ereignis);
}

void Hilfefenster::Aussehen(int i, Symbolknopf::Aussehen rahmen) {
    for (int j = 0; j < int(sym.size()); ++j) {
        if (j == i)
            sym[j]->Setzen(symbolvorrat.symc(j), rahmen);
        else
            sym[j]->Setzen(symbolvorrat.sym(j), Symbolknopf::Aussehen::Normal);
    }
    // Restarted, so that the reset comes 3 s after the last hover or press.
    Timer1->stop();
    Timer1->start();
}

void Hilfefenster::Schweben(int i) {
    Aussehen(i, Symbolknopf::Aussehen::Erhaben);
}

void Hilfefenster::Druecken(int i) {
    Aussehen(i, Symbolknopf::Aussehen::Vertieft);
    if (i == 0)
        Kopieren();
    else
        Drucken();
}

void Hilfefenster::Timer1_Timer() {
    Timer1->stop();
    for (int j = 0; j < int(sym.size()); ++j)
        sym[j]->Setzen(symbolvorrat.sym(j), Symbolknopf::Aussehen::Normal);
}

void Hilfefenster::Kopieren() {
    QClipboard* ablage = QGuiApplication::clipboard();
    ablage->clear();
    const QTextCursor auswahl = RichTextBox1->textCursor();
    if (auswahl.hasSelection())
        ablage->setText(auswahl.selection().toPlainText());
    else
        ablage->setText(RichTextBox1->toPlainText());
}

QString Hilfefenster::Drucktext() const {
    const QTextCursor auswahl = RichTextBox1->textCursor();
    return auswahl.hasSelection() ? auswahl.selection().toPlainText() : QString();
}

void Hilfefenster::Drucken() {
    const Sanduhr sanduhr;
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    if (standard.isNull())
        return; // no printer: nothing is printed, the pointer comes back all the same
    QPrinter drucker(standard);
    QTextDocument dokument;
    dokument.setPlainText(Drucktext());
    dokument.print(&drucker);
}

std::unique_ptr<Hilfefenster> Programmstart(const QString& argument) {
    if (argument.isEmpty())
        return nullptr;
    return std::make_unique<Hilfefenster>(argument);
}
