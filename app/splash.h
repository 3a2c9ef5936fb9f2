#pragma once

#include <QWidget>

// The shaped splash window shown while the program starts.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);
};
