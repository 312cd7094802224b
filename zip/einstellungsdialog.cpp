#include "einstellungsdialog.h"

#include "steuerelemente.h"

#include "common/einstellungen.h"
#include "common/twips.h"

#include <QCheckBox>
#include <QPushButton>
#include <cmath>

namespace {

const QString SchluesselExplorer = QStringLiteral("showexplorer");
const QString SchluesselOeffnen = QStringLiteral("showopen");

// A stored 0, 1 or 2 sets the box (unchecked, checked, grey); anything else
// leaves it as it is.
void ZustandLaden(QCheckBox* box, const QString& wert) {
    const std::optional<double> zahl = AlsZahl(wert);
    if (!zahl || *zahl != std::floor(*zahl))
        return;
    if (*zahl == 0)
        box->setCheckState(Qt::Unchecked);
    else if (*zahl == 1)
        box->setCheckState(Qt::Checked);
    else if (*zahl == 2)
        box->setCheckState(Qt::PartiallyChecked);
}

QString Gespeichert(const QCheckBox* box) {
    return box->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

QCheckBox* Kontrollkaestchen(QWidget* eltern, const QString& name, const QString& text,
                             const QRect& ort) {
    auto* box = new QCheckBox(text, eltern);
    box->setObjectName(name);
    box->setGeometry(ort);
    // Grey comes only from the stored setting; a click leaves it for good.
    QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    return box;
}

} // namespace

EinstellungsDialog::EinstellungsDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Einstellungen"));

    Check1 = Kontrollkaestchen(this, QStringLiteral("Check1"),
                               QStringLiteral("Nach dem Entpacken Explorer-Fenster öffnen"),
                               PxRect(120, 180, 5655, 255));
    Check1->setChecked(true);
    Check2 =
        Kontrollkaestchen(this, QStringLiteral("Check2"),
                          QStringLiteral("&Nach dem Start 'Archiv öffnen'-Dialogfenster anzeigen"),
                          PxRect(120, 420, 5655, 255));
    Check2->setChecked(false);
    Command1 =
        Knopf(this, QStringLiteral("Command1"), QStringLiteral("Ok"), PxRect(1140, 960, 975, 360));
    Command1->setDefault(true);
    Command2 = Knopf(this, QStringLiteral("Command2"), QStringLiteral("Abbrechen"),
                     PxRect(2220, 960, 975, 360));
    connect(Command1, &QPushButton::clicked, this, &EinstellungsDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EinstellungsDialog::Command2_Click);

    // The layout was drawn for a narrow 8-point font. When a caption needs
    // more room in the font in use, the window widens just enough to show
    // it whole, and the buttons keep their place in the middle.
    int breite = Px(4290);
    for (const QCheckBox* box : {Check1, Check2})
        breite = std::max(breite, box->x() + box->sizeHint().width() + Px(120));
    const int mehr = (breite - Px(4290)) / 2;
    for (QPushButton* knopf : {Command1, Command2})
        knopf->move(knopf->x() + mehr, knopf->y());
    setFixedSize(breite, Px(1425));

    Form_Load();
}

void EinstellungsDialog::Form_Load() {
    ZustandLaden(Check1, EinstellungLesen(SchluesselExplorer, QStringLiteral("1")));
    ZustandLaden(Check2, EinstellungLesen(SchluesselOeffnen, QStringLiteral("1")));
}

void EinstellungsDialog::Command1_Click() {
    EinstellungSchreiben(SchluesselExplorer, Gespeichert(Check1));
    EinstellungSchreiben(SchluesselOeffnen, Gespeichert(Check2));
    accept();
}

void EinstellungsDialog::Command2_Click() {
    reject();
}
