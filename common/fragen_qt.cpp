#include "fragen_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

QMessageBox::Icon Symbol(MeldungsSymbol symbol) {
    switch (symbol) {
    case MeldungsSymbol::Information:
        return QMessageBox::Information;
    case MeldungsSymbol::Frage:
        return QMessageBox::Question;
    case MeldungsSymbol::Warnung:
        return QMessageBox::Warning;
    case MeldungsSymbol::Fehler:
        return QMessageBox::Critical;
    case MeldungsSymbol::Keins:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window a question belongs to: the modal dialog in front, else the
// active window, else a visible main window. A window that is hidden (a
// progress window that made way for the question) is never taken: a box
// that belongs to a hidden window gets no keyboard focus from the window
// manager.
QWidget* Vorderstes() {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* aktiv = QApplication::activeWindow(); aktiv && aktiv->isVisible())
        return aktiv;
    for (QWidget* fenster : QApplication::topLevelWidgets())
        if (fenster->isVisible() && fenster->isWindow() &&
            (fenster->windowType() == Qt::Window || fenster->windowType() == Qt::Dialog))
            return fenster;
    return nullptr;
}

// Brings `box` to the front with the keyboard focus once it is shown.
void NachVorn(QWidget& box) {
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
}

QString Titel(const QString& titel) {
    return titel.isEmpty() ? Programmtitel : titel;
}

QString Waehlen(const Dateiauswahl& auswahl, QFileDialog::AcceptMode modus) {
    const std::unique_ptr<QFileDialog> dialog = DateiDialogBauen(auswahl, modus, Vorderstes());
    NachVorn(*dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace

QStringList NamensFilter(const QString& filter) {
    QStringList ergebnis;
    const QStringList teile = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < teile.size(); i += 2) {
        QStringList muster = teile[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& m : muster)
            if (m == QLatin1String("*.*"))
                m = QStringLiteral("*");
        // Qt filters by the patterns in the last parentheses and, with the
        // filter details hidden, shows only the text in front of them: the
        // label keeps its own "(*.*)" while "*" also takes names without a dot.
        ergebnis << QStringLiteral("%1 (%2)").arg(teile[i], muster.join(QLatin1Char(' ')));
    }
    return ergebnis;
}

std::unique_ptr<QFileDialog> DateiDialogBauen(const Dateiauswahl& auswahl,
                                              QFileDialog::AcceptMode modus, QWidget* eltern) {
    // The desktop's own dialog where its platform theme offers one (KDE,
    // GNOME, the portal); Qt's own dialog elsewhere.
    auto dialog = std::make_unique<QFileDialog>(eltern, auswahl.titel);
    dialog->setAcceptMode(modus);
    dialog->setFileMode(auswahl.mussExistieren ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (modus == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(NamensFilter(auswahl.filter));
    dialog->setDefaultSuffix(auswahl.standardEndung);
    return dialog;
}

int QtFragen::Zeigen(const Meldung& meldung) {
    QMessageBox box(Symbol(meldung.symbol), Titel(meldung.titel), meldung.text,
                    QMessageBox::NoButton, Vorderstes());
    // Names in the text ("<b>x</b>.zip") are shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> knoepfe;
    for (const QString& beschriftung : meldung.knoepfe)
        knoepfe << box.addButton(beschriftung, QMessageBox::AcceptRole);
    const int abbruch = meldung.abbruch >= 0 ? meldung.abbruch : int(knoepfe.size()) - 1;
    if (meldung.standard >= 0 && meldung.standard < knoepfe.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(knoepfe[meldung.standard]));
    if (abbruch >= 0 && abbruch < knoepfe.size())
        box.setEscapeButton(knoepfe[abbruch]);
    NachVorn(box);
    box.exec();
    const int gewaehlt = int(knoepfe.indexOf(box.clickedButton()));
    return gewaehlt >= 0 ? gewaehlt : abbruch;
}

std::optional<QString> QtFragen::Eingabe(const QString& aufforderung, const QString& titel,
                                         const QString& vorgabe, bool verdeckt) {
    QInputDialog dialog(Vorderstes());
    dialog.setWindowTitle(Titel(titel));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(verdeckt ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(vorgabe);
    // The prompt's label is the field's buddy, so a single "&" would become
    // a shortcut mark: doubled, a name like "Anna & Jürgen" shows as it is.
    dialog.setLabelText(QString(aufforderung).replace(u'&', QStringLiteral("&&")));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    NachVorn(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtFragen::DateiOeffnen(const Dateiauswahl& auswahl) {
    return Waehlen(auswahl, QFileDialog::AcceptOpen);
}

QString QtFragen::DateiSpeichern(const Dateiauswahl& auswahl) {
    return Waehlen(auswahl, QFileDialog::AcceptSave);
}
