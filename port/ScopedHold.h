// Holds something with Hold and Release (which may be null) for a scope, released also when the
// scope is left by an exception.
#pragma once

template <class Holdable>
class ScopedHold {
public:
    explicit ScopedHold(Holdable* held) : mHeld(held)
    {
        if (mHeld != nullptr)
            mHeld->Hold();
    }
    ~ScopedHold()
    {
        if (mHeld != nullptr)
            mHeld->Release();
    }
    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    Holdable* mHeld;
};
