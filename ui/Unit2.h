#pragma once

#include "caption/GradientForm.h"

// The About box: a tool window titled "Info". Its tabs and texts are still
// to come; for now it is the frame they will live in.
class TAboutBox : public TGradientForm {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
