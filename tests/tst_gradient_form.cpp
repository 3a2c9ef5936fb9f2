// The gradient caption form as a window: its composed bar, its messages and
// property writers, a title bar that moves, sizes and closes the window, and
// the MDI main form.
#include "caption/DesignFaces.h"
#include "caption/FrameControl.h"
#include "caption/GradientForm.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTest>

using namespace WindowMessage;

namespace {

// Both colours stay below the thresholds of IsWhitish and IsMarkBlue, so bare background at either
// one is not taken for text or mark. The active colour has blue only, which lets stretchedGradient
// judge the order of the bands by qBlue alone.
constexpr TColor Active = Rgb(0, 0, 128);
constexpr TColor Inactive = Rgb(128, 128, 128);

// qRgb sets alpha to 255, the value QImage::pixel gives for an image without transparency, so the
// result can be compared with a bar pixel directly.
QRgb ToRgb(TColor c)
{
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// Much of the arithmetic in the tests rests on this 400 x 300 size: with the 4 pixel frame on both
// sides it leaves a bar of 400 - 8 = 392 columns. Changing the size means recalculating the pixel
// positions below.
TStoredForm Sizeable(const QString& caption = QStringLiteral("Venster"))
{
    TStoredForm s;
    s.caption = caption;
    s.size = QSize(400, 300);
    s.position = QPoint(50, 50);
    return s;
}

// The limit is below 255 so that the softened edge pixels of antialiased text still count. Light
// button edges can pass too, which is why many scans stop at column 339, just before the minimise
// button at 340.
bool IsWhitish(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
}

// White fails on its red and the navy background on its green of 0, so mark, caption text and
// gradient can be told apart.
bool IsMarkBlue(QRgb p)
{
    return qRed(p) < 90 && qGreen(p) > 120 && qBlue(p) > 200;
}

// Columns of row `y` in [from, to) holding a pixel that passes `test`.
QList<int> Columns(const QImage& image, int from, int to, const std::function<bool(QRgb)>& test)
{
    // A column is added once, at its first matching pixel in whatever row, and the break leaves
    // only the inner loop. The list is therefore ascending without duplicates: first() and last()
    // are the edges of what was drawn and size() counts the columns with ink.
    QList<int> columns;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (test(image.pixel(x, y))) {
                columns.append(x);
                break;
            }
    return columns;
}

} // namespace

// Positions in the tests refer to the bar of the 400 pixel wide form, counted from the bar's own
// left edge: icon 2 to 17, text area 18 to 338, minimise 340 to 355, maximise 356 to 371, a gap of
// two, close 374 to 389. Qt Test runs the slots in the order declared and feeds each slot from the
// one with the same name plus _data, where there is one.
class TestGradientForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void construction();
    void stretchedGradient();
    void stripGradient();
    void solidBackgrounds_data();
    void solidBackgrounds();
    void iconFallsBackToTheGenericOne();
    void buttonsStandApart();
    void textAndMark();
    void markFont();
    void installedFaces_data();
    void installedFaces();
    void ellipsisAndMnemonics();
    void paintCallback();
    void paintCallbackThatThrows();
    void propertyWriters();
    void captionRepaints();
    void textMessages();
    void systemTitleFollows();
    void sizingCursors_data();
    void sizingCursors();
    void sizeMessages();
    void colourAndMetricsChanges();
    void titleBarButtons();
    void dragAndDoubleClick();
    void resizeByTheBorder();
    void mdiMainForm();
    void onlyTheActiveMdiChildIsActive();
    void manyPaintingsReleaseEverything();
};

// Qt Test calls this before each test function and each data row. Metrics, colours and the palette
// setting live in one shared instance, so without this a test such as stripGradient would change
// what the following tests paint.
void TestGradientForm::init()
{
    TSystemMetrics& system = TSystemMetrics::instance();
    system.setMetrics(TCaptionMetrics{});
    system.setCaptionColors(Active, Inactive);
    system.setPaletteDisplay(false);
}

void TestGradientForm::cleanup()
{
    TSystemMetrics::instance().reset();
    // The MDI tests register a form that lives on their own stack. A failed check returns early
    // and skips their remaining lines, but cleanup still runs, so the registration is withdrawn
    // here as well.
    TGradientForm::SetApplicationMainForm(nullptr);
}

void TestGradientForm::construction()
{
    TGradientForm form(Sizeable());
    QCOMPARE(form.GradientColors(), 64);
    QCOMPARE(form.PaintGradient(), TGFPaintWhen::gfpAlways);
    QVERIFY(!form.OnCaptionPaint());
    QVERIFY(form.CaptionFont().has_value());
    // The last entry of a row is the plain caption colour; index 63 belongs to the 64 colours
    // checked above.
    QCOMPARE(form.ColorTableRow(true)[63], Active);
    QCOMPARE(form.ColorTableRow(false)[63], Inactive);
    // The bar starts inside the 4 pixel frame and is 400 - 2 * 4 = 392 wide.
    QCOMPARE(form.GetCaptionRect(), QRect(4, 4, 392, 18));
    // QRect takes its corners inclusively. The client area starts one row below the bar, whose
    // rows are 4 to 21, and ends at 300 - 4 - 1 = 295.
    QCOMPARE(form.clientArea()->geometry(), QRect(QPoint(4, 23), QPoint(395, 295)));

    // The class's own stored size, when the form stores none.
    TGradientForm plain;
    QCOMPARE(plain.size(), QSize(435, 293));
    QCOMPARE(plain.Caption(), QString());

    // A tool window stored as such gets the small caption font.
    TStoredForm tool;
    tool.borderStyle = TBorderStyle::bsToolWindow;
    TGradientForm info(tool);
    // The star takes the font out of the optional, so this comparison needs the system to have a
    // small caption font at this point.
    QCOMPARE(*info.CaptionFont(), *TSystemMetrics::instance().smallCaptionFont());
    QVERIFY(info.windowFlags() & Qt::FramelessWindowHint);
}

void TestGradientForm::stretchedGradient()
{
    TGradientForm form(Sizeable());
    const QImage bar = form.ComposeCaptionBar(true);
    QCOMPARE(bar.size(), QSize(392, 18));
    // Row 0 is above icon and buttons: nothing but the gradient, each of the
    // 64 colours a band of about 392 / 64 columns, dark to bright.
    QCOMPARE(bar.pixel(0, 0), ToRgb(form.ColorTableRow(true)[0]));
    QCOMPARE(bar.pixel(391, 0), ToRgb(Active));
    QSet<QRgb> colours;
    // Starting below 0 lets the first column pass even when its blue is 0.
    int previousBlue = -1;
    for (int x = 0; x < 392; ++x) {
        const QRgb p = bar.pixel(x, 0);
        QVERIFY(qBlue(p) >= previousBlue);
        previousBlue = qBlue(p);
        colours.insert(p);
    }
    // The count guards the way the table is stretched: blending between neighbouring entries would
    // add shades, and skipping entries would lose some. It also needs the 64 entries to differ
    // from one another, which the 128 steps of blue leave room for.
    QCOMPARE(colours.size(), 64);
}

void TestGradientForm::stripGradient()
{
    // Must be set before composing, because the palette setting selects the painting in separate
    // strips instead of the stretched gradient.
    TSystemMetrics::instance().setPaletteDisplay(true);
    TStoredForm s = Sizeable();
    s.size = QSize(108, 100); // a bar of 100 pixels
    TGradientForm form(s);
    const QImage bar = form.ComposeCaptionBar(true);
    QCOMPARE(bar.width(), 100);
    // 100 columns do not divide evenly by 64, so the strips average about 1.56 pixels and differ
    // in width. StripEdge supplies the borders: the edge of k + 1 is both the exclusive end of
    // strip k and the start of the next, so no column is left out or tested twice.
    for (int k = 0; k < 64; ++k)
        for (int x = StripEdge(100, 64, k); x < StripEdge(100, 64, k + 1); ++x)
            QCOMPARE(bar.pixel(x, 0), ToRgb(form.ColorTableRow(true)[size_t(k)]));
    // The inactive row on the inactive bar.
    QCOMPARE(form.ComposeCaptionBar(false).pixel(99, 0), ToRgb(Inactive));
}

void TestGradientForm::solidBackgrounds_data()
{
    // The enum travels as int and the colour as uint, both types that Qt's test tables know
    // already; the test casts them back.
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("gradient");
    QTest::addColumn<uint>("colour");
    QTest::newRow("always, inactive") << int(TGFPaintWhen::gfpAlways) << false << true << uint(Inactive);
    QTest::newRow("active, active") << int(TGFPaintWhen::gfpActive) << true << true << uint(Active);
    QTest::newRow("active, inactive") << int(TGFPaintWhen::gfpActive) << false << false << uint(Inactive);
    QTest::newRow("never, active") << int(TGFPaintWhen::gfpNever) << true << false << uint(Active);
    QTest::newRow("never, inactive") << int(TGFPaintWhen::gfpNever) << false << false << uint(Inactive);
}

void TestGradientForm::solidBackgrounds()
{
    QFETCH(int, when);
    QFETCH(bool, active);
    QFETCH(bool, gradient);
    QFETCH(uint, colour);
    TGradientForm form(Sizeable());
    form.SetPaintGradient(TGFPaintWhen(when));
    const QImage bar = form.ComposeCaptionBar(active);
    QCOMPARE(bar.pixel(391, 0), ToRgb(TColor(colour)));
    // The last column has the full caption colour with or without a gradient, so only the first
    // column tells them apart. A solid bar has the same colour there, a gradient its dark start.
    QCOMPARE(bar.pixel(0, 0) == ToRgb(TColor(colour)), !gradient);
}

void TestGradientForm::iconFallsBackToTheGenericOne()
{
    TGradientForm form(Sizeable());
    // The fallback is reached only while neither the form nor the application has an icon. An
    // application icon left set elsewhere would make the comparison below meaningless, so this is
    // checked first.
    QVERIFY(QApplication::windowIcon().isNull());
    // Converted to the format without alpha so that its pixels compare equal to those of the bar.
    const QImage generic = GenericApplicationIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
    QImage bar = form.ComposeCaptionBar(true);
    // Opaque pixels of the generic icon, drawn at (2, 1).
    int compared = 0;
    // Kept with its alpha channel, because only fully opaque pixels show up unchanged. The others
    // are mixed with the gradient underneath and cannot be predicted from the icon alone.
    const QImage alpha = GenericApplicationIcon().pixmap(16, 16).toImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(alpha.pixel(x, y)) == 255) {
                QCOMPARE(bar.pixel(2 + x, 1 + y), generic.pixel(x, y));
                ++compared;
            }
    // Without a minimum, an icon that came out empty or fully transparent would pass with nothing
    // compared. The icon has 256 pixels in all.
    QVERIFY(compared > 100);

    // The application's icon comes before the generic one.
    QPixmap green(16, 16);
    green.fill(QColor(0, 255, 0));
    QApplication::setWindowIcon(QIcon(green));
    // Pixel (9, 8) lies well inside the icon, which covers columns 2 to 17 and rows 1 to 16.
    QCOMPARE(form.ComposeCaptionBar(true).pixel(9, 8), qRgb(0, 255, 0));
    // The application icon is global and init does not restore it, so it is cleared here for the
    // tests that follow.
    QApplication::setWindowIcon(QIcon());

    // And the form's own before both.
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    form.setWindowIcon(QIcon(red));
    bar = form.ComposeCaptionBar(true);
    // The two opposite corners of the icon, and then the first column beyond it, fix both its
    // place and its size of 16 x 16.
    QCOMPARE(bar.pixel(2, 1), qRgb(255, 0, 0));
    QCOMPARE(bar.pixel(17, 16), qRgb(255, 0, 0));
    QVERIFY(bar.pixel(18, 16) != qRgb(255, 0, 0));

    // No icon on a dialog or a tool window, nor without the system menu.
    TStoredForm dialog = Sizeable();
    dialog.borderStyle = TBorderStyle::bsDialog;
    TGradientForm box(dialog);
    box.setWindowIcon(QIcon(red));
    // The dialog has an icon of its own, so a pixel that is not red here shows that the border
    // style suppresses it, not that there was nothing to draw.
    QVERIFY(box.ComposeCaptionBar(true).pixel(2, 1) != qRgb(255, 0, 0));
}

void TestGradientForm::buttonsStandApart()
{
    TGradientForm form(Sizeable());
    const QImage bar = form.ComposeCaptionBar(true);
    const QPalette palette = form.palette();
    // Raised faces: light at the top left, the shadow at the bottom right.
    for (int left : {374, 356, 340}) {
        // Each face is 16 pixels wide and covers rows 2 to 15, hence the offsets of 15 columns and
        // row 15 for the opposite corner.
        QCOMPARE(bar.pixel(left, 2), palette.color(QPalette::Light).rgb());
        QCOMPARE(bar.pixel(left + 15, 15), palette.color(QPalette::Shadow).rgb());
    }
    // Close stands 2 pixels apart from the pair, which touch.
    QCOMPARE(bar.pixel(372, 8), ToRgb(form.ColorTableRow(true)[size_t(372 * 64 / 392)]));
    QCOMPARE(bar.pixel(373, 8), ToRgb(form.ColorTableRow(true)[size_t(373 * 64 / 392)]));
    // Nothing is drawn right of the close button.
    QCOMPARE(bar.pixel(390, 8), ToRgb(Active));
}

void TestGradientForm::textAndMark()
{
    TGradientForm plain(Sizeable(QStringLiteral("Info")));
    const QImage a = plain.ComposeCaptionBar(true);
    // The scan starts at 18 to keep the icon, columns 2 to 17, out of the result.
    const QList<int> text = Columns(a, 18, 392, IsWhitish);
    QVERIFY(!text.isEmpty());
    QVERIFY(text.first() >= 20);
    QVERIFY(text.first() <= 22);
    QVERIFY(Columns(a, 18, 392, IsMarkBlue).isEmpty());

    TGradientForm marked(Sizeable(QStringLiteral("*Info")));
    const QImage b = marked.ComposeCaptionBar(true);
    const QList<int> mark = Columns(b, 18, 339, IsMarkBlue);
    QVERIFY(!mark.isEmpty());
    QVERIFY(mark.first() >= 21);
    // Measured for the marked form as paint device, so that the width follows the same resolution
    // as the drawing. The mark begins at 21 and its advance m gives the column where it should
    // end.
    const int m = QFontMetrics(CaptionMarkFont(18), &marked).horizontalAdvance(QStringLiteral("ZV"));
    // The two extra columns leave room for slanted glyphs and soft edges that reach past the
    // advance.
    QVERIFY(mark.last() < 21 + m + 2);
    const QList<int> after = Columns(b, 21 + m, 392, IsWhitish);
    QVERIFY(!after.isEmpty());
    // The scan began at 21 + m, so this also proves that the three columns between mark and text
    // hold no white.
    QVERIFY(after.first() >= 24 + m);
    // The "*" itself is not shown: the text is the same as without it, moved.
    QCOMPARE(after.size(), text.size());

    // A caption of a single "*" draws the mark alone; an empty one nothing.
    TGradientForm star(Sizeable(QStringLiteral("*")));
    const QImage c = star.ComposeCaptionBar(true);
    QVERIFY(!Columns(c, 18, 339, IsMarkBlue).isEmpty());
    TGradientForm empty(Sizeable(QString()));
    QVERIFY(Columns(empty.ComposeCaptionBar(true), 18, 339, IsWhitish).isEmpty());
}

void TestGradientForm::markFont()
{
    const QFont mark = CaptionMarkFont(18);
    // Set in whatever face "Times New Roman" gives on this machine.
    QCOMPARE(QFontInfo(mark).family(), QFontInfo(QFont(QStringLiteral("Times New Roman"))).family());
    QCOMPARE(mark.pointSize(), 12);
    QVERIFY(mark.italic());
    QVERIFY(!mark.bold());
}

void TestGradientForm::installedFaces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QStringList>("standIns");
    QTest::addColumn<QString>("expected");
    // fonts-liberation2 is among the packages the build installs.
    QTest::newRow("installed itself") << "Liberation Sans" << QStringList{} << "Liberation Sans";
    // The first candidate is missing and the two after it are present, so the expected answer
    // shows that the order of the list decides and not merely whether a face is installed.
    QTest::newRow("first installed stand-in")
        << "Zavik Face A" << QStringList{"Zavik No Such Face", "Liberation Serif", "Liberation Sans"}
        << "Liberation Serif";
    QTest::newRow("no stand-in installed")
        << "Zavik Face B" << QStringList{"Zavik No Such Face"} << "Zavik Face B";
    QTest::newRow("no stand-ins") << "Zavik Face C" << QStringList{} << "Zavik Face C";
}

void TestGradientForm::installedFaces()
{
    QFETCH(QString, face);
    QFETCH(QStringList, standIns);
    QFETCH(QString, expected);
    if (!standIns.isEmpty())
        QFont::insertSubstitutions(face, standIns);
    QCOMPARE(InstalledFace(face), expected);
    QCOMPARE(InstalledFace(face), expected); // and again, from what it learnt
}

void TestGradientForm::ellipsisAndMnemonics()
{
    const QString longText = QStringLiteral("*") + QString(200, u'W');
    TGradientForm form(Sizeable(longText));
    const QImage bar = form.ComposeCaptionBar(true);
    // Cut before the buttons; the mark stays whole.
    QVERIFY(Columns(bar, 339, 340, IsWhitish).isEmpty());
    // Together with the check above this sets both limits: the text must use the room up to the
    // buttons, yet leave column 339 free next to the minimise button at 340.
    QVERIFY(!Columns(bar, 300, 339, IsWhitish).isEmpty());
    QVERIFY(!Columns(bar, 18, 60, IsMarkBlue).isEmpty());

    // "&" underlines the next character and "&&" shows one "&".
    TGradientForm underlined(Sizeable(QStringLiteral("&Bestand")));
    TGradientForm flat(Sizeable(QStringLiteral("Bestand")));
    TGradientForm doubled(Sizeable(QStringLiteral("A&&B")));
    TGradientForm single(Sizeable(QStringLiteral("A&B")));
    // The two captions have the same letters, so the images can differ only by the underline.
    QVERIFY(underlined.ComposeCaptionBar(true) != flat.ComposeCaptionBar(true));
    QVERIFY(doubled.ComposeCaptionBar(true) != single.ComposeCaptionBar(true));
    // Counts columns with ink rather than the text's width, so the underline below the B adds
    // little while a visible ampersand adds a whole character.
    const int wide = Columns(doubled.ComposeCaptionBar(true), 18, 339, IsWhitish).size();
    const int narrow = Columns(single.ComposeCaptionBar(true), 18, 339, IsWhitish).size();
    QVERIFY(wide > narrow); // "A&B" shows a third character, "A&B" with a mnemonic only two
}

void TestGradientForm::paintCallback()
{
    TGradientForm form(Sizeable(QStringLiteral("Tekst")));
    // A null rectangle has left edge 0, so the later check for 18 also fails when the callback was
    // not called.
    QRect seen;
    form.SetOnCaptionPaint([&](TGradientForm& sender, QPainter& canvas, QRect& r) {
        QCOMPARE(&sender, &form);
        QCOMPARE(canvas.font(), *form.CaptionFont());
        seen = r;
        // Painted inside the text area, at columns 18 to 27 and rows 0 to 4. Pixel (20, 2) must
        // still be red in the finished bar, which shows that the callback draws on the bar itself
        // and that later steps do not cover it.
        canvas.fillRect(QRect(r.left(), 0, 10, 5), QColor(255, 0, 0));
        // The rectangle is passed by reference and the text is laid out in what the callback
        // leaves of it. The left edge goes from 18 to 78, so text that began at 20 or later now
        // begins at 80 or later.
        r.setLeft(r.left() + 60);
    });
    const QImage bar = form.ComposeCaptionBar(true);
    QCOMPARE(seen.left(), 18);
    // QRect::right() is the last column inside, so one is added to get the exclusive end, 339.
    QCOMPARE(seen.right() + 1, 339);
    QCOMPARE(bar.pixel(20, 2), qRgb(255, 0, 0));
    const QList<int> text = Columns(bar, 18, 339, IsWhitish);
    QVERIFY(!text.isEmpty());
    QVERIFY(text.first() >= 80); // moved along with the narrowed rectangle
}

void TestGradientForm::paintCallbackThatThrows()
{
    TGradientForm form(Sizeable(QStringLiteral("Tekst")));
    form.SetOnCaptionPaint([](TGradientForm&, QPainter& canvas, QRect&) {
        // Changes the painter before failing, so that a font surviving the exception would show as
        // different text in the comparison at the end.
        canvas.setFont(QFont(QStringLiteral("Arial"), 30));
        throw std::runtime_error("callback failed");
    });
    bool thrown = false;
    try {
        form.ComposeCaptionBar(true);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    // The exception has to reach the caller of ComposeCaptionBar; swallowing it there would fail
    // the test.
    QVERIFY(thrown);
    // Nothing is left behind: the next composition is whole and unaffected.
    form.SetOnCaptionPaint({});
    TGradientForm same(Sizeable(QStringLiteral("Tekst")));
    // A form that has never seen a failure serves as the reference, and the whole images are
    // compared, not single pixels.
    QCOMPARE(form.ComposeCaptionBar(true), same.ComposeCaptionBar(true));
}

void TestGradientForm::propertyWriters()
{
    TGradientForm form(Sizeable());
    form.show();
    // Showing the form may ask for frames itself. Waiting until it is exposed keeps those out of
    // the counts that start below.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int start = form.frameRequestCount();
    // 7 and 257 lie just outside the accepted range of 8 to 256 and 64 is the current value. None
    // of the three may change the property or ask for a new frame.
    form.SetGradientColors(7);
    form.SetGradientColors(257);
    form.SetGradientColors(64);
    QCOMPARE(form.GradientColors(), 64);
    QCOMPARE(form.frameRequestCount(), start);
    form.SetGradientColors(8);
    QCOMPARE(form.GradientColors(), 8);
    QCOMPARE(form.frameRequestCount(), start + 1);
    // The table follows the new count at once: with 8 colours the caption colour moves from index
    // 63 to index 7.
    QCOMPARE(form.ColorTableRow(true)[7], Active);
    form.SetGradientColors(256);
    QCOMPARE(form.frameRequestCount(), start + 2);
    QCOMPARE(form.ColorTableRow(true)[255], Active);
    form.SetPaintGradient(TGFPaintWhen::gfpAlways);
    // gfpAlways is the value the form starts with, so writing it again asks for nothing.
    QCOMPARE(form.frameRequestCount(), start + 2);
    form.SetPaintGradient(TGFPaintWhen::gfpNever);
    QCOMPARE(form.frameRequestCount(), start + 3);
}

void TestGradientForm::captionRepaints()
{
    TGradientForm form(Sizeable(QStringLiteral("Een")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    // Another window takes the activation.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop, so this has to be polled. The events still
    // waiting are then handled before the count is taken, otherwise a late repaint would be blamed
    // on SetCaption.
    QTRY_VERIFY(!form.IsFormActive());
    QApplication::processEvents();
    const int start = form.captionPaintCount();
    form.SetCaption(QStringLiteral("Een"));
    // Writing the same caption again paints nothing.
    QCOMPARE(form.captionPaintCount(), start);
    form.SetCaption(QStringLiteral("Twee"));
    QCOMPARE(form.captionPaintCount(), start + 1); // at once, not later, and as inactive
    const QImage shown = form.grab(form.GetCaptionRect()).toImage();
    // The last column of row 0 shows the end colour of the bar clear of text and buttons, so it
    // tells whether the bar was painted as active or inactive.
    QCOMPARE(shown.pixel(shown.width() - 1, 0), ToRgb(Inactive));
    // Activation paints the bar as the message says.
    const int beforeActivation = form.captionPaintCount();
    QCOMPARE(form.Perform(WM_NCACTIVATE, 1), intptr_t(1));
    QCOMPARE(form.captionPaintCount(), beforeActivation + 1);
}

void TestGradientForm::textMessages()
{
    TGradientForm form(Sizeable(QStringLiteral("*Zavik 1.5 : Coördinaten registreren")));
    // The length counts characters, with the "ö" as one; in UTF-8 it would take two bytes and give
    // 37.
    QCOMPARE(form.Perform(WM_GETTEXTLENGTH), intptr_t(36));
    char buffer[16];
    // Filled with a visible character so that a terminator that was not written, or a write that
    // should not happen, shows up.
    std::memset(buffer, 'x', sizeof buffer);
    // The size given includes the terminating zero: 10 leaves room for 9 characters, and 9 is what
    // is returned.
    QCOMPARE(form.Perform(WM_GETTEXT, 10, reinterpret_cast<intptr_t>(buffer)), intptr_t(9));
    QCOMPARE(QByteArray(buffer), QByteArray("*Zavik 1."));
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(form.Perform(WM_GETTEXT, 0, reinterpret_cast<intptr_t>(buffer)), intptr_t(0));
    // With size 0 there is no room even for the terminator, so the buffer must stay untouched.
    QCOMPARE(buffer[0], 'x');
    char whole[64];
    QCOMPARE(form.Perform(WM_GETTEXT, sizeof whole, reinterpret_cast<intptr_t>(whole)), intptr_t(36));
    // The bytes are read as Latin-1, so the test also fixes the encoding in which WM_GETTEXT
    // writes.
    QCOMPARE(QString::fromLatin1(whole), QStringLiteral("*Zavik 1.5 : Coördinaten registreren"));

    QCOMPARE(form.Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>("Nieuw")), intptr_t(1));
    QCOMPARE(form.Caption(), QStringLiteral("Nieuw"));
    QCOMPARE(form.Perform(WM_GETTEXTLENGTH), intptr_t(5));
    // A null text pointer is accepted and empties the caption.
    QCOMPARE(form.Perform(WM_SETTEXT, 0, 0), intptr_t(1));
    QCOMPARE(form.Caption(), QString());
    QCOMPARE(form.Perform(WM_GETTEXTLENGTH), intptr_t(0));
}

void TestGradientForm::systemTitleFollows()
{
    TGradientForm form(Sizeable(QStringLiteral("*Zavik 1.5 : Coördinaten registreren")));
    // The leading "*" stays in the caption, where it calls for the mark, and is left out of the
    // title handed to the window system.
    QCOMPARE(form.windowTitle(), QStringLiteral("Zavik 1.5 : Coördinaten registreren"));
    QCOMPARE(form.Caption(), QStringLiteral("*Zavik 1.5 : Coördinaten registreren"));
    // A title set through Qt is the caption.
    form.setWindowTitle(QStringLiteral("*Ander"));
    // The form shortens the title it was given. If that shorter title were taken for a new
    // caption, the "*" would be lost here.
    QCOMPARE(form.Caption(), QStringLiteral("*Ander"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Ander"));
}

void TestGradientForm::sizingCursors_data()
{
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("shape");
    // Opposite sides and opposite corners share a shape, because the window sizes along the same
    // line from either end.
    QTest::newRow("left") << int(HTLEFT) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << int(HTRIGHT) << int(Qt::SizeHorCursor);
    QTest::newRow("top") << int(HTTOP) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << int(HTBOTTOM) << int(Qt::SizeVerCursor);
    QTest::newRow("top left") << int(HTTOPLEFT) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom right") << int(HTBOTTOMRIGHT) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right") << int(HTTOPRIGHT) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom left") << int(HTBOTTOMLEFT) << int(Qt::SizeBDiagCursor);
}

void TestGradientForm::sizingCursors()
{
    QFETCH(int, hit);
    QFETCH(int, shape);
    TGradientForm form(Sizeable());
    // The hit code travels in the last argument. The answer 1 means that the form has set the
    // cursor itself.
    QCOMPARE(form.Perform(WM_SETCURSOR, 0, hit), intptr_t(1));
    QCOMPARE(int(form.cursor().shape()), shape);
    // Over the bar the inherited handling runs: the ordinary arrow, answer 0.
    QCOMPARE(form.Perform(WM_SETCURSOR, 0, HTCAPTION), intptr_t(0));
    // The same form has just shown a sizing cursor, so this also proves that the earlier shape
    // does not stick.
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

    // Where the pointer is, by hit code, on a 400 x 300 sizeable form.
    const QList<std::pair<QPoint, int>> places = {
        {{1, 150}, HTLEFT},       {{398, 150}, HTRIGHT},     {{200, 1}, HTTOP},
        {{200, 298}, HTBOTTOM},   {{1, 1}, HTTOPLEFT},       {{10, 1}, HTTOPLEFT},
        {{398, 298}, HTBOTTOMRIGHT}, {{398, 2}, HTTOPRIGHT}, {{2, 298}, HTBOTTOMLEFT},
        {{200, 10}, HTCAPTION},   {{4 + 380, 10}, HTCLOSE},  {{4 + 360, 10}, HTMAXBUTTON},
        {{4 + 345, 10}, HTMINBUTTON}, {{4 + 8, 10}, HTSYSMENU}, {{200, 150}, HTCLIENT},
    };
    // Points are in form coordinates, hence the 4 added to positions in the bar: 380 falls within
    // close, 360 within maximise, 345 within minimise and 8 within the icon. Point (10, 1) lies
    // beyond the 4 pixel frame width yet still counts as a corner, so corners reach along the
    // edge.
    for (const auto& [point, code] : places)
        QCOMPARE(form.HitTest(point), code);
}

void TestGradientForm::sizeMessages()
{
    TGradientForm form(Sizeable());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The messages are sent directly, without really resizing the form, so the count moves only
    // for what the handlers paint.
    const int start = form.captionPaintCount();
    form.Perform(WM_SIZE, SIZE_MINIMIZED);
    form.Perform(WM_SIZE, SIZE_MAXSHOW);
    form.Perform(WM_SIZE, SIZE_MAXHIDE);
    QCOMPARE(form.captionPaintCount(), start);
    form.Perform(WM_SIZE, SIZE_RESTORED);
    QCOMPARE(form.captionPaintCount(), start + 1);
    form.Perform(WM_SIZE, SIZE_MAXIMIZED);
    QCOMPARE(form.captionPaintCount(), start + 2);
    // Non-client painting for the whole window paints the bar once.
    form.Perform(WM_NCPAINT, 1);
    QCOMPARE(form.captionPaintCount(), start + 3);
}

void TestGradientForm::colourAndMetricsChanges()
{
    TGradientForm form(Sizeable());
    TSystemMetrics::instance().setCaptionColors(Rgb(0, 128, 0), Rgb(40, 40, 40));
    // The form existed before the colours changed, so it must rebuild its tables on the change and
    // not only in its constructor.
    QCOMPARE(form.ColorTableRow(true)[63], Rgb(0, 128, 0));
    QCOMPARE(form.ColorTableRow(false)[63], Rgb(40, 40, 40));
    // Without the non-client metrics there is no caption font; the text is
    // drawn in the painter's own font and the bar still composes.
    TSystemMetrics::instance().setFontsAvailable(false);
    // The optional is empty now, so code that uses CaptionFont() has to test it before taking the
    // font out.
    QVERIFY(!form.CaptionFont().has_value());
    QVERIFY(!Columns(form.ComposeCaptionBar(true), 18, 339, IsWhitish).isEmpty());
    TSystemMetrics::instance().setFontsAvailable(true);
    QVERIFY(form.CaptionFont().has_value());
    // Bigger metrics move the bar and the client area.
    TCaptionMetrics big;
    big.cyCaption = 30;
    big.cxFrame = big.cyFrame = 6;
    TSystemMetrics::instance().setMetrics(big);
    // The width is 400 - 2 * 6 = 388 and the bar is one row lower than cyCaption, 29 for 30. The
    // client area starts after the full caption height, at 6 + 30 = 36.
    QCOMPARE(form.GetCaptionRect(), QRect(6, 6, 388, 29));
    QCOMPARE(form.clientArea()->geometry().top(), 36);
}

void TestGradientForm::titleBarButtons()
{
    TGradientForm form(Sizeable());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint bar = form.GetCaptionRect().topLeft();
    QTest::mouseClick(&form, Qt::LeftButton, {}, bar + QPoint(364, 9)); // maximise
    QTRY_VERIFY(form.isMaximized());
    // A maximised bar has another width, so the button is located from the right: 392 - 364 = 28
    // pixels before the end, as in the normal state. The hit test then confirms the spot before it
    // is clicked.
    const QPoint restore = form.GetCaptionRect().topLeft() + QPoint(form.GetCaptionRect().width() - 28, 9);
    QCOMPARE(form.HitTest(restore), int(HTMAXBUTTON));
    QTest::mouseClick(&form, Qt::LeftButton, {}, restore);
    QTRY_VERIFY(!form.isMaximized());
    QTest::mouseClick(&form, Qt::LeftButton, {}, bar + QPoint(348, 9)); // minimise
    QTRY_VERIFY(form.isMinimized());
    // Brings the form back from the minimised state, so that the next presses land on a normal
    // window again.
    form.showNormal();
    // A press on one button released on another does nothing.
    QTest::mousePress(&form, Qt::LeftButton, {}, bar + QPoint(382, 9));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, bar + QPoint(364, 9));
    QVERIFY(form.isVisible());
    QVERIFY(!form.isMaximized());
    QTest::mouseClick(&form, Qt::LeftButton, {}, bar + QPoint(382, 9)); // close
    QTRY_VERIFY(!form.isVisible());

    // A greyed maximise button does nothing.
    TStoredForm fixed = Sizeable();
    // Leaves out the maximise icon but keeps minimise. The click goes to the same place, 364,
    // where the button is in the full set.
    fixed.borderIcons = biSystemMenu | biMinimize;
    TGradientForm noMax(fixed);
    noMax.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noMax));
    QTest::mouseClick(&noMax, Qt::LeftButton, {}, noMax.GetCaptionRect().topLeft() + QPoint(364, 9));
    // A polling check would succeed at once, since the form starts out not maximised. The fixed
    // wait gives a wrong reaction time to appear.
    QTest::qWait(50);
    QVERIFY(!noMax.isMaximized());
}

void TestGradientForm::dragAndDoubleClick()
{
    TGradientForm form(Sizeable());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint start = form.pos();
    // 150 columns into the bar is clear of the icon and the buttons, so the press takes hold of
    // the caption itself.
    const QPoint grip = form.GetCaptionRect().topLeft() + QPoint(150, 9);
    QTest::mousePress(&form, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&form, grip + QPoint(30, 20));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, grip + QPoint(30, 20));
    // Polled because the window system may carry out a move later than it is asked for.
    QTRY_COMPARE(form.pos(), start + QPoint(30, 20));

    QTest::mouseDClick(&form, Qt::LeftButton, {}, grip);
    QTRY_VERIFY(form.isMaximized());
    // The bar's place is asked for again because the form is maximised now and its frame may
    // differ.
    QTest::mouseDClick(&form, Qt::LeftButton, {}, form.GetCaptionRect().topLeft() + QPoint(150, 9));
    QTRY_VERIFY(!form.isMaximized());
}

void TestGradientForm::resizeByTheBorder()
{
    TGradientForm form(Sizeable());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Column 398 lies in the right frame, columns 396 to 399, at a height away from both corners.
    const QPoint edge(398, 150);
    QTest::mousePress(&form, Qt::LeftButton, {}, edge);
    QTest::mouseMove(&form, edge + QPoint(50, 0));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, edge + QPoint(50, 0));
    // Dragging the right edge by 50 gives 400 + 50 = 450; bar and client area follow with 450 - 8
    // = 442.
    QTRY_COMPARE(form.width(), 450);
    QCOMPARE(form.GetCaptionRect().width(), 442);
    QCOMPARE(form.clientArea()->width(), 442);

    // A fixed frame does not size.
    TStoredForm single = Sizeable();
    single.borderStyle = TBorderStyle::bsSingle;
    TGradientForm fixed(single);
    // The same point that sizes the first form answers HTBORDER here, a code that is not among the
    // sizing ones.
    QCOMPARE(fixed.HitTest(QPoint(398, 150)), int(HTBORDER));
}

void TestGradientForm::mdiMainForm()
{
    TStoredForm main = Sizeable(QStringLiteral("*Hoofd"));
    main.formStyle = TFormStyle::fsMDIForm;
    TGradientForm form(main);
    TGradientForm::SetApplicationMainForm(&form);
    QVERIFY(form.mdiClient());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();

    TStoredForm childForm;
    childForm.caption = QStringLiteral("*Kind");
    childForm.formStyle = TFormStyle::fsMDIChild;
    childForm.size = QSize(200, 120);
    // Made on the heap, because a widget placed in a QMdiSubWindow is deleted together with it.
    auto* child = new TGradientForm(childForm);
    const int before = form.captionPaintCount();
    QMdiSubWindow* sub = form.addMDIChild(child);
    sub->show();
    QTRY_VERIFY(form.captionPaintCount() > before); // the bar follows the client's children
    // The child is shown but not maximised, so its caption does not appear in that of the main
    // form.
    QCOMPARE(form.CaptionText(), QStringLiteral("*Hoofd"));

    sub->showMaximized();
    // Polled, since the change of window state reaches the main form through events. The child's
    // caption goes in as stored, with its "*".
    QTRY_COMPARE(form.CaptionText(), QStringLiteral("*Hoofd - [*Kind]"));
    const int requests = form.frameRequestCount();
    child->SetCaption(QStringLiteral("Ander kind"));
    // The child's new caption is part of the main form's bar now, so one write must ask the main
    // form for exactly one new frame, without waiting for events.
    QCOMPARE(form.frameRequestCount(), requests + 1);
    QCOMPARE(form.CaptionText(), QStringLiteral("*Hoofd - [Ander kind]"));
    // The text queries answer the stored caption, not the suffix.
    QCOMPARE(form.Perform(WM_GETTEXTLENGTH), intptr_t(6));

    sub->showNormal();
    QTRY_COMPARE(form.CaptionText(), QStringLiteral("*Hoofd"));

    // A form of any other style has no MDI client.
    TGradientForm plain(Sizeable());
    QVERIFY(!plain.mdiClient());
}

void TestGradientForm::onlyTheActiveMdiChildIsActive()
{
    TStoredForm main = Sizeable(QStringLiteral("Hoofd"));
    main.formStyle = TFormStyle::fsMDIForm;
    TGradientForm form(main);
    TGradientForm::SetApplicationMainForm(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TStoredForm childForm;
    childForm.formStyle = TFormStyle::fsMDIChild;
    childForm.size = QSize(150, 100);
    childForm.caption = QStringLiteral("Een");
    auto* one = new TGradientForm(childForm);
    childForm.caption = QStringLiteral("Twee");
    auto* two = new TGradientForm(childForm);
    QMdiSubWindow* subOne = form.addMDIChild(one);
    QMdiSubWindow* subTwo = form.addMDIChild(two);
    subOne->show();
    subTwo->show();
    // Side by side: a child hidden under another is not painted at all.
    subOne->move(0, 0);
    subTwo->move(180, 0);
    form.activateWindow();
    // The main form has to be active first, so that the activation of the children is the only
    // thing that varies in the checks below.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    form.mdiClient()->setActiveSubWindow(subOne);
    QTRY_VERIFY(one->lastPaintedActive());
    QTRY_VERIFY(!two->lastPaintedActive());
    form.mdiClient()->setActiveSubWindow(subTwo);
    // Both children are checked after each switch, because the one that loses activation has to be
    // repainted as well as the one that gains it.
    QTRY_VERIFY(two->lastPaintedActive());
    QTRY_VERIFY(!one->lastPaintedActive()); // the child that lost activation
    // The frame activated anew: still only the active child.
    QEvent activate(QEvent::WindowActivate);
    // Qt passes the activation of a window on to the widgets inside it, so an inactive child
    // receives this event too and must not take it for its own. sendEvent returns after the
    // handling, so the check needs no polling.
    QApplication::sendEvent(one, &activate);
    QVERIFY(!one->lastPaintedActive());
    TGradientForm::SetApplicationMainForm(nullptr);
}

void TestGradientForm::manyPaintingsReleaseEverything()
{
    // Run under the sanitizer build, anything a painting failed to release
    // is reported as a leak when the test ends.
    TGradientForm form(Sizeable(QStringLiteral("*Zavik 1.5 : Coördinaten registreren")));
    // The callback draws too, so the repeated painting includes the step that hands the painter to
    // outside code.
    form.SetOnCaptionPaint([](TGradientForm&, QPainter& canvas, QRect& r) { canvas.drawLine(r.topLeft(), r.bottomRight()); });
    const QImage firstActive = form.ComposeCaptionBar(true);
    const QImage firstInactive = form.ComposeCaptionBar(false);
    QImage last;
    // Even rounds paint the active bar and odd ones the inactive. The last round is 9999, an odd
    // number, so the result is compared with the first inactive bar.
    for (int i = 0; i < 10000; ++i)
        last = form.ComposeCaptionBar(i % 2 == 0);
    // Nothing carries over from one painting to the next.
    QCOMPARE(last, firstInactive);
    // The active bar is composed once more because the loop ended on an inactive one; both states
    // have to be unaffected by the rounds before.
    QCOMPARE(form.ComposeCaptionBar(true), firstActive);
}

// Provides main() with a QApplication, which widgets need. The include after it brings in the
// generated code for the Q_OBJECT class, needed here because that class is declared in a source
// file instead of a header.
QTEST_MAIN(TestGradientForm)
#include "tst_gradient_form.moc"
