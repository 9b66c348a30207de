#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

// A window's state and behaviour without widgets. The view (Qt window, or a script in tests and
// on the command line) shows it; the logic calls Changed() after it changes what is shown and
// Hide() to end a modal show.
class Form {
public:
    Form() = default;
    // A copy has the state, not the listeners of the original.
    Form(const Form& other) : visible_(other.visible_) {}
    Form& operator=(const Form& other) {
        visible_ = other.visible_;
        return *this;
    }
    virtual ~Form() = default;
    virtual QString FormName() const = 0;
    // What closing from the title bar does: Cancel for the dialogs and the wizard.
    virtual void CloseFromTitleBar() { Hide(); }
    // What the form does once it is on show (the wizard loads its records and builds its first
    // page). Both services' ShowModal call it after showing the form; a driver that shows a form
    // itself calls it after Show().
    virtual void Activate() {}

    bool Visible() const { return visible_; }
    void Show() {
        visible_ = true;
        Changed();
    }
    void Hide() {
        visible_ = false;
        Changed();
    }

    // Change notification: every listener runs, in the order added, whenever the form reports a
    // change, until its subscription ends. The view refreshes from one, the modal wait of the
    // services ends from another.
    class Subscription;
    [[nodiscard]] Subscription OnChange(std::function<void()> listener);
    void Changed() const;

private:
    struct Listeners {
        int next = 1;
        std::vector<std::pair<int, std::shared_ptr<const std::function<void()>>>> items;
    };
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    bool visible_ = false;
};

// A listener's place in a form's list: it leaves the list when the subscription ends (or is
// reset); a subscription that outlives its form does nothing.
class Form::Subscription {
public:
    Subscription() = default;
    ~Subscription() { Reset(); }
    Subscription(Subscription&& other) noexcept
        : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            listeners_ = std::move(other.listeners_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    void Reset();

private:
    friend class Form;
    std::weak_ptr<Listeners> listeners_;
    int id_ = 0;
};

}  // namespace ui
