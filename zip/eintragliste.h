#pragma once

#include <QStackedWidget>

class EintragDelegat;
class EintragModell;
class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTreeView;

// The entry list of a main window (ListView1): one shared model, four view
// modes (0 large icons, 1 small icons, 2 list, 3 details) and a selection of
// its own. Items are counted from 0 here.
class EintragListe : public QStackedWidget {
    Q_OBJECT
public:
    explicit EintragListe(EintragModell* modell, QWidget* eltern = nullptr);

    void AnsichtSetzen(int ansicht);
    int Ansicht() const { return ansicht_; }

    int Anzahl() const;
    QString Text(int i) const;
    bool IstAusgewaehlt(int i) const;
    void Auswaehlen(int i, bool ausgewaehlt);
    // Selects or deselects many items in one step (list order, ascending).
    void Auswaehlen(const QList<int>& zeilen, bool ausgewaehlt);
    // Gives this list exactly the selected flags of `andere`.
    void AuswahlUebernehmenVon(const EintragListe& andere);
    // The current item when it is selected, else -1.
    int AktuellerEintrag() const;
    void AktuellSetzen(int i);

    QAbstractItemView* AktiveAnsicht() const;
    QTreeView* Details() const { return details_; }
    QListView* Symbole() const { return symbole_; }
    EintragDelegat* Delegat() const { return delegat_; }
    QItemSelectionModel* Auswahl() const { return auswahl_; }

signals:
    void TasteLosgelassen();
    void MausLosgelassen();
    void Doppelklick();
    // The right mouse button, the Menu key or Shift+F10 asks for the
    // context menu, to be shown at `ort` (screen coordinates).
    void KontextmenueVerlangt(const QPoint& ort);
    // Entf or F2 was pressed on the list.
    void LoeschenVerlangt();
    void UmbenennenVerlangt();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    // Where a context menu asked for by a key opens: at the current item,
    // else at the list's top left corner.
    QPoint KontextOrt() const;

    EintragModell* modell_;
    QTreeView* details_;
    QListView* symbole_;
    EintragDelegat* delegat_;
    QItemSelectionModel* auswahl_;
    int ansicht_ = 3;
};
