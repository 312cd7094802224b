/*
 * Builds the about box as a fixed-size tool window with the program icon, version and rights
 * lines, an optional logo and two link labels. VerweisLabel turns a left-button press and release
 * inside its bounds into one Click signal, which the dialog connects to slots that open the web
 * address or a mail to the support address. The constructor lays out the controls, centres the
 * window, then loads the logo.
 */
#include "infodialog.h"

#include "common/prozesse.h"
#include "common/sanduhr.h"
#include "common/twips.h"
#include "programmsymbol.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

const QString InfoDialog::Webadresse = QStringLiteral("https://www.quarnel.example/");
const QString InfoDialog::Supportadresse = QStringLiteral("support@quarnel.example");

namespace {

const QString Rechtehinweis = QStringLiteral("Copyright © 2002–2026 Quarnel-Projekt");
// The web link shows the address without its scheme, as it fits the box.
const QString Webanzeige = QStringLiteral("www.quarnel.example");

QLabel* Beschriftung(QWidget* eltern, const QString& name, const QString& text, int links,
                     int oben) {
    auto* label = new QLabel(text, eltern);
    label->setObjectName(name);
    label->move(PxPoint(links, oben));
    label->adjustSize();
    return label;
}

} // namespace

VerweisLabel::VerweisLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Pure blue, underlined, 8.25 point (11 pixels at 96 dpi).
    QPalette farben = palette();
    farben.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(farben);
    QFont schrift = font();
    schrift.setUnderline(true);
    schrift.setPixelSize(11);
    setFont(schrift);
    setCursor(Qt::PointingHandCursor);
}

// Only a left-button press arms the click, and any other button's press disarms it.
void VerweisLabel::mousePressEvent(QMouseEvent* ereignis) {
    gedrueckt = ereignis->button() == Qt::LeftButton;
    QLabel::mousePressEvent(ereignis);
}

// The flag is cleared before the base handler runs, so each press gives at most one Click, and
// only if the pointer is still inside the label on release.
void VerweisLabel::mouseReleaseEvent(QMouseEvent* ereignis) {
    const bool klick = gedrueckt && ereignis->button() == Qt::LeftButton &&
                       rect().contains(ereignis->position().toPoint());
    gedrueckt = false;
    QLabel::mouseReleaseEvent(ereignis);
    if (klick)
        emit Click();
}

InfoDialog::InfoDialog(const QString& Programmverzeichnis, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Info über Quarnel"));
    setFixedSize(PxSize(5130, 3690));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(PxRect(160, 240, 480, 480));
    Image1->setPixmap(Programmsymbol().pixmap(Image1->size()));

    Beschriftung(this, QStringLiteral("Label6"),
                 QStringLiteral("Quarnel, Version 4.0  (Build: 1533)"), 840, 240);
    Beschriftung(this, QStringLiteral("Label2"), Rechtehinweis, 840, 720);
    Beschriftung(this, QStringLiteral("Label3"), QStringLiteral("Alle Rechte vorbehalten"), 840,
                 960);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(PxRect(840, 1320, 1455, 735));
    // Form_Load later resizes this label to the logo's own size, so top-left alignment keeps the
    // logo at the label's corner.
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Beschriftung(this, QStringLiteral("Label4"), QStringLiteral("Internet:"), 2040, 2400);
    Label12 = new VerweisLabel(Webanzeige, this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->move(PxPoint(2880, 2400));
    Label12->adjustSize();
    Beschriftung(this, QStringLiteral("Label5"), QStringLiteral("Support:"), 2040, 2700);
    Label13 = new VerweisLabel(Supportadresse, this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->move(PxPoint(2880, 2700));
    Label13->adjustSize();

    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(PxRect(3960, 3240, 975, 345));
    Command1->setDefault(true);

    connect(Label12, &VerweisLabel::Click, this, &InfoDialog::Label12_Click);
    connect(Label13, &VerweisLabel::Click, this, &InfoDialog::Label13_Click);
    connect(Command1, &QPushButton::clicked, this, &InfoDialog::Command1_Click);

    // Centred on the screen, not on the main window.
    const QScreen* schirm = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (schirm) {
        const QRect flaeche = schirm->availableGeometry();
        // Example: an area of 1920 by 1040 pixels at (0, 0) and a box 342 pixels wide give x =
        // (1920 − 342) / 2 = 789.
        move(flaeche.x() + (flaeche.width() - width()) / 2,
             flaeche.y() + (flaeche.height() - height()) / 2);
    }

    // Runs after the layout, so Image2 already exists when the logo is set.
    Form_Load(Programmverzeichnis);
}

void InfoDialog::Form_Load(const QString& Programmverzeichnis) {
    // Missing or unreadable: the box shows no logo and opens all the same.
    const QPixmap logo(Programmverzeichnis + QStringLiteral("quarnellogo.ico"));
    if (logo.isNull())
        return;
    Image2->setPixmap(logo);
    // The size divides out the pixmap's device pixel ratio, so a high-density image keeps its
    // logical size.
    Image2->resize(logo.deviceIndependentSize().toSize());
}

void InfoDialog::Label12_Click() {
    Sanduhr sanduhr;
    Prozesse::Aktuell().Oeffnen(ZielAusText(Webadresse));
}

void InfoDialog::Label13_Click() {
    Sanduhr sanduhr;
    // The mailto prefix makes the desktop open a mail program addressed to the support address.
    Prozesse::Aktuell().Oeffnen(ZielAusText(QStringLiteral("mailto:") + Supportadresse));
}

void InfoDialog::Command1_Click() {
    accept();
}
