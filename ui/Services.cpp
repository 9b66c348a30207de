#include "ui/Services.h"

#include <stdexcept>

namespace ui {

namespace {
Services* current = nullptr;
}

Services& Toolkit() {
    if (!current) throw std::logic_error("window toolkit services not set");
    return *current;
}

void SetToolkit(Services* services) { current = services; }

}  // namespace ui
