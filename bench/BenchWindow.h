#pragma once

// What the window benchmarks share: a picture file of a given size, a main
// window showing it as after an open, and a count of the paints a widget
// receives.
#include "document/Bitmap.h"
#include "document/BmpFile.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWindow>
#include <memory>

inline QString PicturePath(int width, int height)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture-%1x%2.bmp").arg(width).arg(height));
    if (!QFile::exists(path)) {
        TBitmap bitmap = TBitmap::Blank(width, height);
        QImage& image = bitmap.image();
        for (int y = 0; y < height; ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < width; ++x, p += 3) {
                p[0] = uchar(x);
                p[1] = uchar(y);
                p[2] = uchar(x ^ y);
            }
        }
        SaveBmpFile(bitmap, path);
    }
    return path;
}

// Counts the paint events a widget receives, to show the benchmark paints.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    long count = 0;
};

// A 6000 x 4000 photo-like JPEG at `path`, made once: smooth shading with
// grain, as a camera writes it; `shade` makes another of its kind.
inline QString PhotoJpeg(const QString& path, int shade = 0)
{
    if (!QFile::exists(path)) {
        QImage image(6000, 4000, QImage::Format_RGB888);
        QRandomGenerator random(quint32(7 + shade));
        for (int y = 0; y < image.height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 3) {
                const int grain = int(random.bounded(24));
                p[0] = uchar((x / 24 + grain + shade * 40) & 0xFF);
                p[1] = uchar((y / 16 + grain) & 0xFF);
                p[2] = uchar(((x + y) / 40 + grain) & 0xFF);
            }
        }
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        writer.write(image);
    }
    return path;
}

// A main window of the size, shown and exposed: painting happens only once
// the window system shows it.
inline std::unique_ptr<TForm1> ShownWindow(QSize size = QSize(1024, 768))
{
    auto form = std::make_unique<TForm1>();
    form->resize(size);
    form->show();
    while (!form->windowHandle() || !form->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    return form;
}

// A window of a typical size showing the picture, as after an open.
inline std::unique_ptr<TForm1> WindowWith(int width, int height)
{
    auto form = ShownWindow();
    form->LoadPictureFile(PicturePath(width, height));
    QApplication::processEvents();
    return form;
}

