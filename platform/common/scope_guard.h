#pragma once
// Scope guards: what a scope changes is put back when it ends, whether it ends normally or through an exception
// raised by a host callback. Every layer uses these instead of hand-written try/catch or local destructor structs.

#include <QPainter>

#include <exception>
#include <utility>

namespace tvxl {

// Runs a callable when the scope ends.
template <typename F> class ScopeExit
{
public:
    explicit ScopeExit(F f) : fAction(std::move(f)) {}
    ~ScopeExit()
    {
        if (fActive)
            fAction();
    }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;
    // The action will not run: the scope's work was handed on.
    void Dismiss() noexcept { fActive = false; }

private:
    F fAction;
    bool fActive = true;
};
template <typename F> ScopeExit(F) -> ScopeExit<F>;

// Runs a callable only when the scope ends through an exception (the work must be undone).
template <typename F> class ScopeFail
{
public:
    explicit ScopeFail(F f) : fAction(std::move(f)), fExceptions(std::uncaught_exceptions()) {}
    ~ScopeFail()
    {
        if (std::uncaught_exceptions() > fExceptions)
            fAction();
    }
    ScopeFail(const ScopeFail &) = delete;
    ScopeFail &operator=(const ScopeFail &) = delete;

private:
    F fAction;
    int fExceptions;
};
template <typename F> ScopeFail(F) -> ScopeFail<F>;

// Sets a variable (a flag, an event handler, a mode) for the scope and puts the old value back when it ends.
template <typename T> class Temporarily
{
public:
    Temporarily(T &target, T value) : fTarget(target), fOld(std::move(target)) { fTarget = std::move(value); }
    ~Temporarily() { fTarget = std::move(fOld); }
    Temporarily(const Temporarily &) = delete;
    Temporarily &operator=(const Temporarily &) = delete;
    const T &Old() const noexcept { return fOld; }

private:
    T &fTarget;
    T fOld;
};

// QPainter::save() for the scope, restore() when it ends.
class PainterState
{
public:
    explicit PainterState(QPainter &painter) : fPainter(&painter) { fPainter->save(); }
    // A null painter is allowed: nothing is saved or restored.
    explicit PainterState(QPainter *painter) : fPainter(painter)
    {
        if (fPainter)
            fPainter->save();
    }
    ~PainterState()
    {
        if (fPainter)
            fPainter->restore();
    }
    PainterState(const PainterState &) = delete;
    PainterState &operator=(const PainterState &) = delete;

private:
    QPainter *fPainter;
};

} // namespace tvxl
