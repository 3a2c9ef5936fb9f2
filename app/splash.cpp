#include "app/splash.h"

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent) {}
