#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

// The extract dialog "Dateien entpacken": every entry of the open archive,
// or the entries selected in the windowed main window's list, into the
// folder of Text1. Made afresh for each opening (its load step proposes the target
// anew) and discarded when it closes.
class EntpackenDialog : public QDialog {
    Q_OBJECT
public:
    explicit EntpackenDialog(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QTreeView* Dir1;
    QComboBox* Drive1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QGroupBox* Frame1;
    QRadioButton* Option1;
    QRadioButton* Option2;

    // The folder the tree shows as its current one ("/" at a root, otherwise
    // without trailing separator).
    QString Dir1Pfad() const;
    // Moves the tree to `pfad`, as picking it does, and keeps it in view
    // while the tree loads.
    void Dir1Setzen(const QString& pfad);

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private slots:
    void Command1_Click();
    void Command3_Click();
    void Drive1_Change(int index);
    void Dir1_Change();

private:
    void Form_Load();
    // Scrolls the tree's current folder into view while `ausrichten_` holds.
    void AktuellenZeigen();

    QFileSystemModel* ordner_;
    bool ausrichten_ = false;
};

// The command behind "&Dateien entpacken...": places the dialog by the
// windowed main window and shows it modally over `fenster`, the window in use.
void DateienEntpacken(QWidget* fenster);
