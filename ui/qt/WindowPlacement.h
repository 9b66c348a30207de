#pragma once

class QWidget;

namespace ui {

// Keeps a top-level window whole on its screen: no larger than the screen's available area
// (less the window frame) and moved inside it. Call when the window is about to show, after
// its size was chosen or restored.
void FitOnScreen(QWidget* window);

}  // namespace ui
