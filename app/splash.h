#pragma once

#include "registration/RegistrationState.h"

#include <QRegion>
#include <array>
#include <QWidget>

class QLabel;
class QTimer;

// The outline the splash window is cut to: 44 points, the last repeating
// the first, in pixels from the window's top-left corner; and the region
// made from them, which the window system uses to shape the window.
extern TPoint SplashPoints[44];
extern QRegion SplashRegion;

// The shaped splash window shown while the program starts: a borderless
// picture, always on top and centred, cut to the outline, with the version
// over it. It closes itself on the first tick of its timer; clicks on it do
// nothing.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    void FormCreate();
    void Timer1Timer();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
};

// The outline's points, as the window is cut to them.
const std::array<TPoint, 44>& SplashOutline();

// The splash picture: 269 x 230 pixels in 256 colours, from the program's
// resources.
QImage SplashPicture();
