#include "about/frm_info.h"

#include "about/icona_info.h"
#include "version.h"
#include "widgets/controlli.h"
#include "widgets/pulsante_testo.h"
#include "widgets/sfondo_dipinto.h"
#include "widgets/twip.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

using Twip::rettangolo;

namespace {

const QColor giallino(255, 255, 192);

QFont arial(qreal punti, bool grassetto, bool corsivo)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(punti);
    font.setBold(grassetto);
    font.setItalic(corsivo);
    return font;
}

// The label belongs to `genitore`, which deletes it; the returned pointer is for further styling
// only.
QLabel* etichetta(QWidget* genitore, const char* nome, const QString& testo, QRect dove,
    const QFont& font, Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignTop)
{
    auto* l = new QLabel(testo, genitore);
    l->setObjectName(QString::fromLatin1(nome));
    l->setGeometry(dove);
    l->setFont(font);
    l->setAlignment(allineamento);
    // Transparent: the band and the window's colour show through.
    l->setAutoFillBackground(false);
    return l;
}

} // namespace

frmInfo::frmInfo(QWidget* parent)
    : FinestraFissa(4680, 3135, parent)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(IconaInfo::icona());
    // A window paints its palette's background by itself.
    QPalette sfondo = palette();
    sfondo.setColor(QPalette::Window, giallino);
    setPalette(sfondo);
    creaControlli();
    // A screen reader reads a dialog's name and only those of its labels that have three words
    // or more: the title and the version go into the name, the credit line is read whole.
    setAccessibleName(
        QStringLiteral("%1: %2, %3").arg(windowTitle(), Label1->text(), lblVersion->text()));
    Label2->setAccessibleName(Label2->text() + u' ' + Label3->text());
}

QString frmInfo::testoVersione()
{
    // Each arg() fills the lowest marker still left, so the order of the calls matters: 2, 0 and 5
    // give "Versione 2.0.5".
    return QStringLiteral("Versione %1.%2.%3")
        .arg(Versione::maggiore)
        .arg(Versione::minore)
        .arg(Versione::revisione);
}

void frmInfo::creaControlli()
{
    Shape1 = new SfondoDipinto<QWidget>(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(rettangolo(0, 0, 4695, 735));
    QPalette grigio = Shape1->palette();
    grigio.setColor(QPalette::Window, QColor(128, 128, 128));
    Shape1->setPalette(grigio);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rettangolo(120, 120, 480, 480));
    Image1->setPixmap(windowIcon().pixmap(Image1->size()));
    Image1->setAccessibleName(QStringLiteral("Icona di Vildaro"));

    Label1 = etichetta(this, "Label1", QStringLiteral("Vildaro"), rettangolo(840, 120, 3735, 495),
        arial(18, true, true), Qt::AlignHCenter | Qt::AlignTop);
    QPalette bianco = Label1->palette();
    bianco.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(bianco);

    Label2 = etichetta(this, "Label2", QStringLiteral("Sviluppato dal"),
        rettangolo(720, 840, 1935, 255), arial(9, false, false), Qt::AlignRight | Qt::AlignTop);
    Label3 = etichetta(
        this, "Label3", QStringLiteral("team Vildaro"), rettangolo(2760, 840, 1335, 255), [] {
            QFont f = arial(9.75, true, true);
            f.setUnderline(true);
            return f;
        }());
    QPalette blu = Label3->palette();
    blu.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label3->setPalette(blu);
    Label4 = etichetta(this, "Label4", QStringLiteral("Scritto in C++ con Qt · licenza MIT"),
        rettangolo(120, 1200, 4455, 255), arial(9, false, false), Qt::AlignHCenter | Qt::AlignTop);

    // Qt's notice and where the licences' texts are, as the LGPL asks of a program that shows
    // its own copyright; in the free band above the rule, in the credits' font.
    Label5 = etichetta(this, "Label5",
        QStringLiteral("Qt 6 © The Qt Company Ltd. e altri, LGPL v3"),
        rettangolo(120, 1560, 4455, 255), arial(9, false, false), Qt::AlignHCenter | Qt::AlignTop);
    Label6 = etichetta(this, "Label6", QStringLiteral("Testi di GPL e LGPL: cartella «licenze»"),
        rettangolo(120, 1860, 4455, 255), arial(9, false, false), Qt::AlignHCenter | Qt::AlignTop);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(rettangolo(0, 2280, 4695, 120));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);

    Label8 = etichetta(this, "Label8", QStringLiteral("© 2026 team Vildaro"),
        rettangolo(0, 2400, 2055, 255), arial(9.75, false, true));
    lblVersion = etichetta(this, "lblVersion", testoVersione(), rettangolo(3600, 2400, 975, 255),
        arial(9, true, true), Qt::AlignRight | Qt::AlignTop);
    // The box is laid out narrower than its text in this font: it grows to the left, where the
    // line is free, so that the version is read whole and its right edge stays.
    const int serve = lblVersion->sizeHint().width();
    if (serve > lblVersion->width())
        lblVersion->setGeometry(
            lblVersion->geometry().adjusted(lblVersion->width() - serve, 0, 0, 0));

    OK = Controlli::pulsante(
        this, QStringLiteral("OK"), QStringLiteral("OK"), rettangolo(2093, 2760, 495, 255));
    QPalette giallo = OK->palette();
    giallo.setColor(QPalette::Window, giallino);
    OK->setPalette(giallo);
    connect(OK, &PulsanteTesto::cliccato, this, &FinestraFissa::chiudiModale);
    OK->setFocus();
}

void frmInfo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OK->clicca();
        return;
    }
    FinestraFissa::keyPressEvent(event);
}
