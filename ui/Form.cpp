#include "ui/Form.h"

#include <algorithm>

namespace ui {

Form::Subscription Form::OnChange(std::function<void()> listener) {
    Subscription subscription;
    if (!listener)
        return subscription;
    const int id = listeners_->next++;
    listeners_->items.emplace_back(
        id, std::make_shared<const std::function<void()>>(std::move(listener)));
    subscription.listeners_ = listeners_;
    subscription.id_ = id;
    return subscription;
}

void Form::Changed() const {
    // A listener may subscribe or unsubscribe others (a view that closes ends its own
    // subscription): the listeners of this change are those in the list when it began, each
    // run unless it left the list meanwhile.
    std::vector<std::pair<int, std::shared_ptr<const std::function<void()>>>> current =
        listeners_->items;
    const std::shared_ptr<Listeners> keep = listeners_;
    for (const auto& [id, listener] : current) {
        const auto& items = keep->items;
        const bool still = std::any_of(items.begin(), items.end(),
                                       [id = id](const auto& item) { return item.first == id; });
        if (still)
            (*listener)();
    }
}

void Form::Subscription::Reset() {
    if (const std::shared_ptr<Listeners> listeners = listeners_.lock()) {
        auto& items = listeners->items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [this](const auto& item) { return item.first == id_; }),
                    items.end());
    }
    listeners_.reset();
    id_ = 0;
}

}  // namespace ui
