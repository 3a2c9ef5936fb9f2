#include "app/splash.h"

#include "caption/DesignFaces.h"
#include "document/BmpFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QTimer>

TPoint SplashPoints[44];
QRegion SplashRegion;

namespace {

constexpr std::array<TPoint, 44> Outline = {{
    {147, 1},   {40, 22},   {61, 61},   {48, 112},  {33, 130},  {1, 157},   {12, 214},  {9, 222},   {11, 224},
    {18, 224},  {30, 222},  {110, 219}, {113, 228}, {139, 228}, {139, 219}, {145, 218}, {146, 228}, {178, 228},
    {178, 218}, {173, 216}, {190, 192}, {198, 204}, {198, 217}, {191, 218}, {191, 228}, {221, 228}, {221, 217},
    {215, 217}, {215, 203}, {233, 178}, {236, 177}, {236, 168}, {211, 168}, {212, 177}, {216, 179}, {208, 191},
    {200, 180}, {207, 178}, {207, 167}, {225, 151}, {255, 145}, {265, 99},  {265, 87},  {147, 1},
}};

} // namespace

const std::array<TPoint, 44>& SplashOutline()
{
    return Outline;
}

QImage SplashPicture()
{
    QFile file(QStringLiteral(":/splash/splash.bmp"));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    try {
        return ReadBmp(file).image();
    } catch (...) {
        return QImage(); // the picture is part of the program; a shape without it still shows
    }
}

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("SplashForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(268, 229);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // One pixel wider and higher than the window: its last column and row
    // are cut off.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 269, 230);
    Image1->setPixmap(QPixmap::fromImage(SplashPicture()));

    Label1 = new QLabel(QStringLiteral("Versie 1.5"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont arial(InstalledFace(QStringLiteral("Arial")));
    arial.setPixelSize(15);
    Label1->setFont(arial);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0)); // maroon
    Label1->setPalette(palette);
    Label1->setAutoFillBackground(false); // transparent: the picture shows around the letters
    Label1->move(96, 84);
    Label1->adjustSize();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1300);
    Timer1->setTimerType(Qt::PreciseTimer); // never before its time
    connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);

    FormCreate();
    // Counting from the moment the window is made: its last step, so that
    // nothing the making takes counts against the 1300 ms.
    Timer1->start();
}

void TSplashForm::FormCreate()
{
    std::copy(std::begin(Outline), std::end(Outline), std::begin(SplashPoints));
    QPolygon polygon;
    for (const TPoint& p : SplashPoints)
        polygon << QPoint(p.X, p.Y);
    SplashRegion = QRegion(polygon, Qt::WindingFill);
    // Only the inside of the outline belongs to the window; what lies behind
    // shows through everywhere else.
    setMask(SplashRegion);
    // A Wayland compositor takes the mask for where clicks land, not for the
    // window's shape: there the window is transparent outside the outline,
    // which looks the same.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        setAttribute(Qt::WA_TranslucentBackground);
        QImage cut(size(), QImage::Format_ARGB32_Premultiplied);
        cut.fill(Qt::transparent);
        QPainter painter(&cut);
        painter.setClipRegion(SplashRegion);
        painter.drawPixmap(0, 0, Image1->pixmap());
        painter.end();
        Image1->setPixmap(QPixmap::fromImage(cut));
    }
}

void TSplashForm::Timer1Timer()
{
    Timer1->stop();
    close(); // and gone: the window deletes itself on closing
}
