#pragma once

#include <QWidget>

// The form with a self-painted gradient caption bar.
class TGradientForm : public QWidget {
    Q_OBJECT
public:
    explicit TGradientForm(QWidget* parent = nullptr);
};
