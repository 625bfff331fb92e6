#pragma once

#include "widgets/finestra_fissa.h"

#include <QString>

class PulsanteTesto;
class QFrame;
class QLabel;
class QWidget;

// The About box: the product's title and icon, who made it and with what, the licence, Qt's
// notice, and the program's version. Modal, shown from the main window's side menu; closed by its
// "OK" button. Controls carry their design names as objectName ("Label1", "lblVersion", "OK" …).
class frmInfo : public FinestraFissa {
public:
    explicit frmInfo(QWidget* parent = nullptr);

    // "Versione " and the program's major, minor and patch numbers, dot-separated.
    static QString testoVersione();

    QWidget* Shape1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr; // the first credit line, before the name
    QLabel* Label3 = nullptr; // the name, in blue
    QLabel* Label4 = nullptr; // the second credit line: the tools and the licence
    QLabel* Label5 = nullptr; // Qt's copyright and licence
    QLabel* Label6 = nullptr; // where the texts of the GPL and the LGPL are
    QFrame* Frame1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lblVersion = nullptr;
    PulsanteTesto* OK = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void creaControlli();
};
