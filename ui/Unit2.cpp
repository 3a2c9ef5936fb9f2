/*
 * Builds a two-tab information window at fixed pixel positions and runs it modally. The
 * constructor lays everything out once, drawing on helpers for the form's settings, fonts, labels
 * and title picture. One instance is shared through a global guarded pointer and is hidden between
 * showings, so its widgets keep their state. Showing it blocks the caller in a local event loop;
 * hiding the window emits the signal that ends that loop, so the OK button and the O key both lead
 * back to the caller by that route.
 */
#include "ui/Unit2.h"

#include "caption/DesignFaces.h"
#include "document/BmpFile.h"
#include "ui/Glyphs.h"

#include <QBitmap>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>

// Turns null by itself when the box is deleted, for instance along with its owner, so Instance can
// test it and build a new box instead of returning a dangling pointer.
QPointer<TAboutBox> AboutBox;

namespace {

TStoredForm AboutBoxForm()
{
    TStoredForm stored;
    stored.caption = QStringLiteral("Info");
    stored.borderStyle = TBorderStyle::bsToolWindow;
    stored.clientSize = QSize(304, 237);
    stored.screenCenter = true;
    return stored;
}

// The size is in pixels, not points, so the text keeps its proportion to the pixel rectangles the
// labels are placed in.
QFont SansSerif(int pixelHeight, bool bold = false)
{
    QFont font(InstalledFace(QStringLiteral("MS Sans Serif")));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// The parent owns the label, and `place` is in the parent's coordinates. The text is forced to
// black, whatever colour the desktop's palette would give it.
QLabel* CentredLabel(QWidget* parent, const char* name, const QString& text, QRect place, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(place);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// The title picture, true colour, with the colour of its bottom-left pixel
// left out so the panel shows through.
QPixmap TitlePicture()
{
    // A picture that can't be opened or read yields a null pixmap, so the box still opens, with an
    // empty place where the title would be.
    QFile file(QStringLiteral(":/about/about-title.bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    try {
        const QImage image = ReadBmp(file).image();
        QPixmap pixmap = QPixmap::fromImage(image);
        // Rows count from the top, so height - 1 is the bottom one. Every pixel of exactly that
        // colour turns transparent, including those inside the picture.
        pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
        return pixmap;
    } catch (...) {
        return QPixmap();
    }
}

} // namespace

const QStringList& TAboutBox::MemoLines()
{
    static const QStringList lines{
        QStringLiteral("Zavik is een zeer eenvoudig programma om "),
        QStringLiteral("coördinaten te registreren. "),
        QString(),
        QStringLiteral("De coördinaten, die ontstaan door het klikken op"),
        QStringLiteral("(geopende) bitmap, kunnen als een array van "),
        QStringLiteral("TPoint bewaard worden voor het gebruik in Delphi. "),
        QStringLiteral("Het programmetje heeft de bedoeling het aanmaken "),
        QStringLiteral("van polygone regions te vergemakkelijken. "),
        QString(),
        QStringLiteral("Uitleg, de broncode en tips voor het maken "),
        QStringLiteral("van vormvensters staan in het README-bestand "),
        QStringLiteral("van dit project."),
    };
    return lines;
}

TAboutBox::TAboutBox(QWidget* parent) : TGradientForm(AboutBoxForm(), parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    QWidget* client = clientArea();
    client->setFont(SansSerif(11));

    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(client->rect());
    // A plain child widget doesn't paint its own background by default; without this the silver
    // set below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette silver = Panel1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    Panel1->setPalette(silver);

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(4, 4, 297, 201);

    // Made without a parent: addTab below hands the page to the tab control, which then owns it.
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("TabSheet1"));
    Panel2 = new QFrame(general);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The member is declared as a QWidget, so the cast is needed to reach setFrameStyle; it holds
    // because a QFrame was created just above.
    static_cast<QFrame*>(Panel2)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setGeometry(4, 4, 281, 77);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(6, 5, 269, 49);
    Image1->setAlignment(Qt::AlignCenter); // 61 rows high: 6 are cut off above and below
    Image1->setPixmap(TitlePicture());
    // Who made it, and how to reach them: this is an open project without a
    // postal address, so these lines say where it comes from and where to
    // read more.
    Label3 = CentredLabel(general, "Label3", QStringLiteral("De makers van Zavik"), QRect(76, 86, 136, 16),
                          SansSerif(13, true));
    Label3->adjustSize();
    // Centres the shrunken label in the 136 pixels that start at x = 76: a width of 100 gives 76 +
    // 18 = 94. A text wider than 136, say 150, starts at 69 and sticks out equally on both sides
    // instead of being cut off.
    Label3->move(76 + (136 - Label3->width()) / 2, 86);
    Label4 = CentredLabel(general, "Label4", QStringLiteral("Gebouwd in C++ met Qt 6 en libjpeg"),
                          QRect(-2, 106, 289, 13), SansSerif(11));
    Label8 = CentredLabel(general, "Label8", QStringLiteral("Voor Linux; een versie van 2026"),
                          QRect(-2, 120, 289, 13), SansSerif(11));
    Label5 = CentredLabel(general, "Label5",
                          QStringLiteral("Uitleg, broncode en tests: zie README.md en docs/ in de map van het project."),
                          QRect(-2, 140, 289, 33), SansSerif(11));
    Label5->setWordWrap(true);
    PageControl1->addTab(general, QStringLiteral("Algemeen"));

    auto* more = new QWidget;
    more->setObjectName(QStringLiteral("TabSheet2"));
    Memo1 = new QPlainTextEdit(more);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(2, 8, 283, 156);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(SansSerif(11));
    QPalette memoPalette = Memo1->palette();
    // The memo's background takes the button colour, so it doesn't stand out as an input field.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    memoPalette.setColor(QPalette::Text, QColor(128, 0, 0)); // maroon
    Memo1->setPalette(memoPalette);
    // Every line centred in the memo's width, which all of them fit, and
    // twelve lines of 13 pixels fill its height without a margin.
    QTextOption centred = Memo1->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    Memo1->document()->setDefaultTextOption(centred);
    Memo1->document()->setDocumentMargin(0);
    Memo1->setPlainText(MemoLines().join(u'\n'));
    PageControl1->addTab(more, QStringLiteral("Meer info"));
    PageControl1->setCurrentIndex(0);

    // A child of the panel, not of a page, so it stays visible on both tabs. The tabs end at y =
    // 205 and the button spans 208 to 233, inside the client height of 237.
    SpeedButton_OK = new QToolButton(Panel1);
    SpeedButton_OK->setObjectName(QStringLiteral("SpeedButton_OK"));
    SpeedButton_OK->setText(QStringLiteral("&OK")); // Alt+O
    SpeedButton_OK->setIcon(Glyph(TGlyph::Ok));
    SpeedButton_OK->setIconSize(QSize(16, 16));
    SpeedButton_OK->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton_OK->setAutoRaise(true);
    SpeedButton_OK->setGeometry(100, 208, 101, 25);
    connect(SpeedButton_OK, &QToolButton::clicked, this, &TAboutBox::SpeedButton_OKClick);
}

// `owner` counts only when a box has to be made; with one in existence it is ignored.
TAboutBox* TAboutBox::Instance(QWidget* owner)
{
    if (!AboutBox)
        AboutBox = new TAboutBox(owner);
    return AboutBox;
}

void TAboutBox::ShowModal()
{
    // Set before show(), since a change of modality on a visible window takes effect only after it
    // is hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &TAboutBox::closed, &loop, &QEventLoop::quit);
    // A closed signal sent before the loop runs would be lost and the loop would wait for another,
    // so it is entered only while the box is still visible.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void TAboutBox::SpeedButton_OKClick()
{
    close(); // hidden, not destroyed: the next showing finds it as it was left
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    TGradientForm::hideEvent(event);
    emit closed();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // O alone presses OK as its accelerator does, wherever the focus is in a
    // control that takes no typed text; Escape does nothing, as there is no
    // cancel button.
    if (event->key() == Qt::Key_O && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // The click comes after a short visible press, so the box closes after this handler has
        // returned. Shift+O and Alt+O pass the test above too; Ctrl+O goes on to the base class.
        SpeedButton_OK->animateClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TGradientForm::keyPressEvent(event);
}
