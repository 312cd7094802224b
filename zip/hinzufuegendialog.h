#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The add-files dialog "Dateien hinzufügen": a small file browser over
// the process's current folder. It lists the folder's sub-folders and
// the files that match the mask, enters folders and changes volumes (the
// process's current folder follows and stays where the user left it), and
// adds to the open archive: the selected entries, or the whole current
// folder with all sub-folders, each in one run that "&Fertig" or the
// progress window's "Abbrechen" stops as a whole. Create it on the stack
// and run it with exec().
class HinzufuegenDialog : public QDialog {
    Q_OBJECT
public:
    explicit HinzufuegenDialog(QWidget* parent = nullptr);

    // The caption.
    static const QString Titel;

    // Fills ListView1 from the current folder: folders first (every name
    // that can be entered, ".." included except at "/"), then the plain
    // files that match the mask in Text1, each group sorted.
    void Einlesen();

    // What had the focus last: 1 the mask box, 2 the list, 0 neither (the
    // mask box has just lost it). Steers "&Hinzufügen".
    int Fokus = 0;

    // The controls, under the names the window's handlers use.
    QListWidget* ListView1;
    QLineEdit* Text1;
    QComboBox* Drive1;
    QPushButton* Command1;
    QPushButton* Command4;
    QPushButton* Command2;
    QLabel* Label1;
    QLabel* Label3;
    // Scratch space for sorting names: ascending in the user's locale,
    // letter case ignored.
    QStringList List1;
    // The list's pictures under the keys "Ordner" and "Datei".
    QHash<QString, QIcon> ImageList1;

    // The current folder as the archive component takes it: native
    // separators, no trailing separator except at the root.
    static QString Quellordner();

public slots:
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void ListView1_DblClick();
    void Drive1_Change();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void reject() override;

private:
    void Form_Load();
    void LaufwerkeFuellen();
    // Sorts List1 and appends its names to ListView1 with the picture `bild`.
    void ListeUebertragen(const QString& bild);
    // Tries to make the list's current item the current folder; true when
    // the folder changed.
    bool AktuellesBetreten();
    void Hinzufuegen();
    bool LaeuftGerade() const;
};
