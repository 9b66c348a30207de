#include "ui/Services.h"

#include <stdexcept>

namespace ui {

namespace {
Services* current = nullptr;
thread_local Services* threadServices = nullptr;
}  // namespace

Services& Toolkit() {
    if (threadServices)
        return *threadServices;
    if (!current)
        throw std::logic_error("window toolkit services not set");
    return *current;
}

void SetThreadToolkit(Services* services) {
    threadServices = services;
}

Services* ThreadToolkit() {
    return threadServices;
}

void SetToolkit(Services* services) {
    // A thread with services of its own swaps its own: what it runs never changes another
    // thread's services.
    if (threadServices)
        threadServices = services;
    else
        current = services;
}

}  // namespace ui
