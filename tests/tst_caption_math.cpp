// The caption bar's arithmetic: colour table, strip edges, the bar's
// rectangle and the places of icon, buttons and text.
#include "caption/CaptionMath.h"

#include <QTest>

namespace {

// The kept quotient computed exactly with integers: c / d rounded to 40
// significant bits, a half upward, held as k * 2^-e.
struct Kept {
    // The quotient is k / 2^e; ExactKept keeps k from 2^39 up to but not including 2^40, so
    // exactly 40 significant bits are held.
    uint64_t k;
    int e;
};

// Takes a nonzero c only: with c at 0 the scaled value would stay 0 and the first loop would never
// end. For 1 / 10 it stops at e = 43, where 2^43 / 10 = 879609302220.8 is kept as 879609302221,
// slightly above a tenth. For 7 / 10 it stops at e = 40, and 769658139443.2 is kept as
// 769658139443, slightly below.
Kept ExactKept(uint64_t c, uint64_t d)
{
    int e = 0;
    // Scale until the integer part of c * 2^e / d has 40 bits.
    while ((c << e) / d < (uint64_t{1} << 39))
        ++e;
    while ((c << e) / d >= (uint64_t{1} << 40))
        --e;
    // Below 2^40 * d, so with the divisors used here, 256 at most, it stays under 2^48 and the
    // shift loses no bits.
    const uint64_t scaled = c << e;
    uint64_t k = scaled / d;
    if ((scaled % d) * 2 >= d)
        ++k; // a half rounds upward
    // Rounding up can carry into a 41st bit. Halving k and lowering e by one leaves the value as
    // it was and brings k back to 40 bits.
    if (k == uint64_t{1} << 40) {
        k >>= 1;
        --e;
    }
    return {k, e};
}

// j * kept, to the nearest integer, a half to even, with integers only.
int ExactRound(Kept q, uint64_t j)
{
    const unsigned __int128 product = (unsigned __int128)q.k * j;
    const unsigned __int128 unit = (unsigned __int128)1 << q.e;
    // The whole part goes up when the rest is over half a unit, or exactly half with an odd whole
    // part. With 4 / 8 held exactly as a half, j = 1 gives 0.5 and stays 0, j = 3 gives 1.5 and
    // becomes 2, j = 5 gives 2.5 and stays 2.
    uint64_t whole = uint64_t(product / unit);
    const unsigned __int128 rest = product % unit;
    if (rest * 2 > unit || (rest * 2 == unit && (whole & 1)))
        ++whole;
    return int(whole);
}

// The expected entry j of a channel that runs from 0 to c in d steps. Zero is answered here
// because ExactKept cannot scale it.
int ExactProduct(uint64_t c, uint64_t d, uint64_t j)
{
    return c == 0 ? 0 : ExactRound(ExactKept(c, d), j);
}

} // namespace

// Worked examples pin single values, and the sweeps compare whole ranges with the integer model
// above. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestCaptionMath : public QObject {
    Q_OBJECT
private slots:
    void colourTableExamples_data();
    void colourTableExamples();
    void colourTableEqualsExactArithmetic();
    void colourTableFillsOnlyItsEntries();
    void stripEdges();
    void stripsCoverTheBar();
    void captionRect_data();
    void captionRect();
    void layoutExample();
    void buttonsByStyle_data();
    void buttonsByStyle();
};

// Entries and expected values pair up by position. In the first row the step is 128 / 63, so entry
// 16 is 32.51 and becomes 33. The last two rows show that the quotient is rounded before it is
// multiplied: 5 * 1/10 lands just above 0.5 and gives 1, while 5 * 7/10 lands just below 3.5 and
// gives 3, where an exact half to even would give 0 and 4.
void TestCaptionMath::colourTableExamples_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("entries");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("64 colours, 128") << 64 << 128 << QList<int>{0, 1, 16, 63} << QList<int>{0, 2, 33, 128};
    QTest::newRow("9 colours, 4: halves to even") << 9 << 4 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}
                                                  << QList<int>{0, 0, 1, 2, 2, 2, 3, 4, 4};
    QTest::newRow("11 colours, 1: kept quotient above") << 11 << 1 << QList<int>{5} << QList<int>{1};
    QTest::newRow("11 colours, 7: kept quotient below") << 11 << 7 << QList<int>{5} << QList<int>{3};
}

void TestCaptionMath::colourTableExamples()
{
    QFETCH(int, colours);
    QFETCH(int, channel);
    QFETCH(QList<int>, entries);
    QFETCH(QList<int>, expected);
    // The same in each of the three channels.
    for (int shift : {0, 8, 16}) {
        std::array<TColor, 256> row{};
        BuildColorRow(TColor(channel) << shift, colours, row);
        // The shift binds tighter than the mask, so the tested channel comes down to 0..255 before
        // it is compared.
        for (qsizetype i = 0; i < entries.size(); ++i)
            QCOMPARE(int(row[size_t(entries[i])] >> shift & 0xFF), expected[i]);
    }
}

// Covers each row size from 8 to 256 with each channel value. The three channels get different
// values, c, 255 - c and c / 2, so a mix-up between channels or a carry from one into the next
// shows up as a wrong entry.
void TestCaptionMath::colourTableEqualsExactArithmetic()
{
    for (int colours = 8; colours <= 256; ++colours) {
        for (int c = 0; c < 256; ++c) {
            std::array<TColor, 256> row{};
            BuildColorRow(Rgb(c, 255 - c, c / 2), colours, row);
            for (int j = 0; j < colours; ++j) {
                const TColor e = row[size_t(j)];
                if (RedOf(e) != ExactProduct(uint64_t(c), uint64_t(colours - 1), uint64_t(j))
                    || GreenOf(e) != ExactProduct(uint64_t(255 - c), uint64_t(colours - 1), uint64_t(j))
                    || BlueOf(e) != ExactProduct(uint64_t(c / 2), uint64_t(colours - 1), uint64_t(j)))
                    QFAIL(qPrintable(QStringLiteral("colours %1, channel %2, entry %3").arg(colours).arg(c).arg(j)));
            }
            // The ends must be exact for each size: black first, and the full colour last in spite
            // of the rounded quotient.
            QCOMPARE(row[0], TColor(0));
            QCOMPARE(row[size_t(colours - 1)], Rgb(c, 255 - c, c / 2));
        }
    }
}

// The filler 0xABCDEF marks entries that were not written. A row of 8 must end at index 7 and
// leave 8 to 255 alone; a row of 256 uses the array to its last index.
void TestCaptionMath::colourTableFillsOnlyItsEntries()
{
    std::array<TColor, 256> row;
    row.fill(0xABCDEF);
    BuildColorRow(Rgb(255, 255, 255), 8, row);
    QCOMPARE(row[7], Rgb(255, 255, 255));
    QCOMPARE(row[8], TColor(0xABCDEF));
    QCOMPARE(row[255], TColor(0xABCDEF));
    BuildColorRow(Rgb(10, 20, 30), 256, row);
    QCOMPARE(row[255], Rgb(10, 20, 30));
    // 128 of 255 steps is just over half: 10 gives 5.02, 20 gives 10.04 and 30 gives 15.06.
    QCOMPARE(row[128], Rgb(5, 10, 15));
}

// One strip is 100 / 64 = 1.5625 wide. Edge 2 is 3.125 and becomes 3; edge 8 is exactly 12.5 and
// goes to the even 12.
void TestCaptionMath::stripEdges()
{
    const QList<int> expected{0, 2, 3, 5, 6, 8, 9, 11, 12, 14};
    for (int k = 0; k < 10; ++k)
        QCOMPARE(StripEdge(100, 64, k), expected[k]);
    QCOMPARE(StripEdge(100, 64, 64), 100);
}

// The right edge of one strip is the left edge of the next, so edges that start at 0, never go
// back and end at the width leave neither gap nor overlap. At width 1 with 8 strips, edges 0 to 4
// are 0 and the rest 1, which leaves only strip 4 with a pixel.
void TestCaptionMath::stripsCoverTheBar()
{
    for (int strips = 8; strips <= 256; strips += 31) {
        for (int width = 1; width < 10000; width += 97) {
            QCOMPARE(StripEdge(width, strips, 0), 0);
            QCOMPARE(StripEdge(width, strips, strips), width);
            for (int k = 0; k < strips; ++k) {
                const int left = StripEdge(width, strips, k);
                const int right = StripEdge(width, strips, k + 1);
                QVERIFY(right >= left); // empty strips only where the bar is narrow
                const Kept q = ExactKept(uint64_t(width), uint64_t(strips));
                QCOMPARE(right, ExactRound(q, uint64_t(k + 1)));
            }
        }
    }
}

// The second corner of a two-point QRect belongs to the rectangle. For bsSizeable, columns 4 to
// 395 are 400 less two frames of 4, and rows 4 to 21 are 18 high, one less than the caption of 19.
// A form without a border expects an empty rectangle.
void TestCaptionMath::captionRect_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QRect>("expected");
    // A 400 x 300 window; frames 4, dialog frames 3, caption 19, small caption 15.
    QTest::newRow("bsNone") << int(TBorderStyle::bsNone) << QRect();
    QTest::newRow("bsSingle") << int(TBorderStyle::bsSingle) << QRect(QPoint(3, 3), QPoint(396, 20));
    QTest::newRow("bsSizeable") << int(TBorderStyle::bsSizeable) << QRect(QPoint(4, 4), QPoint(395, 21));
    QTest::newRow("bsDialog") << int(TBorderStyle::bsDialog) << QRect(QPoint(3, 3), QPoint(396, 20));
    QTest::newRow("bsToolWindow") << int(TBorderStyle::bsToolWindow) << QRect(QPoint(3, 3), QPoint(396, 16));
    QTest::newRow("bsSizeToolWin") << int(TBorderStyle::bsSizeToolWin) << QRect(QPoint(4, 4), QPoint(395, 17));
}

void TestCaptionMath::captionRect()
{
    QFETCH(int, style);
    QFETCH(QRect, expected);
    const QRect bar = CaptionRect(TBorderStyle(style), QSize(400, 300), TCaptionMetrics{});
    QCOMPARE(bar, expected);
    if (TBorderStyle(style) == TBorderStyle::bsSizeable) {
        // (4, 4)-(396, 22) with right and bottom exclusive: 392 x 18.
        QCOMPARE(bar.size(), QSize(392, 18));
    }
}

// Rectangles as (Left, Top, Right, Bottom), right and bottom exclusive.
static QList<int> Ltrb(const QRect& r)
{
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Buttons are stored from right to left. Close ends 2 pixels from the bar's right edge, at 390,
// and a gap of 2 separates it from Maximize, but Minimize touches Maximize at 356. The text begins
// where the icon ends, at 18, and stops at 339, one pixel before the leftmost button.
void TestCaptionMath::layoutExample()
{
    const TCaptionLayout l = LayoutCaption(TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize, false,
                                           QSize(392, 18), TCaptionMetrics{});
    QVERIFY(l.hasIcon);
    QCOMPARE(l.icon, QRect(2, 1, 16, 16));
    QCOMPARE(l.textLeft, 18);
    QCOMPARE(l.buttonCount, 3);
    QCOMPARE(l.buttons[0].kind, TCaptionButton::Close);
    QCOMPARE(Ltrb(l.buttons[0].rect), (QList<int>{374, 2, 390, 16}));
    QCOMPARE(l.buttons[1].kind, TCaptionButton::Maximize);
    QCOMPARE(Ltrb(l.buttons[1].rect), (QList<int>{356, 2, 372, 16}));
    QCOMPARE(l.buttons[2].kind, TCaptionButton::Minimize);
    QCOMPARE(Ltrb(l.buttons[2].rect), (QList<int>{340, 2, 356, 16}));
    QCOMPARE(l.textRight, 339);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!l.buttons[i].inactive);
}

void TestCaptionMath::buttonsByStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icons");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("buttons"); // kinds in order; lower case for greyed
    QTest::addColumn<bool>("icon");
    QTest::newRow("dialog with help") << int(TBorderStyle::bsDialog) << int(biSystemMenu | biHelp) << false << "CH" << false;
    QTest::newRow("dialog, help alone") << int(TBorderStyle::bsDialog) << int(biHelp) << false << "H" << false;
    QTest::newRow("tool window") << int(TBorderStyle::bsToolWindow) << 0 << false << "C" << false;
    QTest::newRow("sizeable tool window") << int(TBorderStyle::bsSizeToolWin) << int(biSystemMenu | biMaximize) << false << "C" << false;
    QTest::newRow("maximised") << int(TBorderStyle::bsSizeable) << int(biSystemMenu | biMinimize | biMaximize) << true << "CRN" << true;
    QTest::newRow("no maximise box") << int(TBorderStyle::bsSingle) << int(biSystemMenu | biMinimize) << false << "CmN" << true;
    QTest::newRow("no system menu") << int(TBorderStyle::bsSingle) << 0 << false << "mn" << false;
}

void TestCaptionMath::buttonsByStyle()
{
    QFETCH(int, style);
    QFETCH(int, icons);
    QFETCH(bool, maximized);
    QFETCH(QString, buttons);
    QFETCH(bool, icon);
    const TCaptionLayout l = LayoutCaption(TBorderStyle(style), TBorderIcons(icons), maximized, QSize(392, 14),
                                           TCaptionMetrics{});
    QString kinds;
    for (int i = 0; i < l.buttonCount; ++i) {
        // The letter is picked by the kind's number, so these strings depend on the order of the
        // enumerators; a reordering there needs the same change here.
        const char c = "CMRNH"[int(l.buttons[i].kind)];
        kinds += l.buttons[i].inactive ? QChar(c).toLower() : QChar(c);
    }
    QCOMPARE(kinds, buttons);
    QCOMPARE(l.hasIcon, icon);
    if (TBorderStyle(style) == TBorderStyle::bsToolWindow) {
        // A small close button, the bar less 2 pixels, and the text 5 pixels before it.
        QCOMPARE(l.buttons[0].rect.right() + 1, 390);
        // Left 379 and right 390 make a button 11 pixels wide, and the text then ends at 374.
        QCOMPARE(l.buttons[0].rect.left(), 390 - 13 + 2);
        QCOMPARE(l.textRight, 390 - 13 + 2 - 5);
    }
    if (TBorderStyle(style) == TBorderStyle::bsDialog && buttons == "H")
        QCOMPARE(l.buttons[0].rect.right() + 1, 390); // in the close button's place
}

// Runs without an application object, so tests added here must not create widgets or pixmaps.
QTEST_APPLESS_MAIN(TestCaptionMath)
#include "tst_caption_math.moc"
