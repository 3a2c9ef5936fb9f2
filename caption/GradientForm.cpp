#include "caption/GradientForm.h"

TGradientForm::TGradientForm(QWidget* parent) : QWidget(parent) {}
