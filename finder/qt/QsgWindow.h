#pragma once

class QWidget;

// The finder window, the program's main window: a new view over a new finder logic, loaded and
// ready to show. The caller owns it.
QWidget* CreateQsgWindow();
