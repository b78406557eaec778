#pragma once
// References to components that another owner frees. A QObject is held through QPointer; the components that are
// no QObject (dialog wrappers, image lists) derive from TFreeNotifier, and a TComponentRef to one of them reads
// nullptr from the moment it is freed, so a form that kept it never calls into freed memory.

#include <memory>

class TFreeNotifier
{
public:
    TFreeNotifier() = default;
    // A copy is another object with a life of its own; references to the original do not follow it.
    TFreeNotifier(const TFreeNotifier &) : TFreeNotifier() {}
    TFreeNotifier &operator=(const TFreeNotifier &) { return *this; }
    ~TFreeNotifier() = default;

    // Expires when the object is freed.
    std::weak_ptr<const void> FreeToken() const { return fAlive; }

private:
    std::shared_ptr<const void> fAlive = std::make_shared<char>(0);
};

template <typename T> class TComponentRef
{
public:
    TComponentRef() = default;
    TComponentRef(T *object) { *this = object; } // NOLINT: used like the raw pointer it replaces
    TComponentRef &operator=(T *object)
    {
        fObject = object;
        fAlive = object ? static_cast<const TFreeNotifier *>(object)->FreeToken() : std::weak_ptr<const void>();
        return *this;
    }

    T *get() const { return fAlive.expired() ? nullptr : fObject; }
    operator T *() const { return get(); } // NOLINT
    T *operator->() const { return get(); }

private:
    T *fObject = nullptr;
    std::weak_ptr<const void> fAlive;
};
