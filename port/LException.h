// The framework's exception: a Mac error code or a four-character code such as 'nilP' or 'asrt'.
#pragma once
#include <cstdint>
#include <exception>

class LException : public std::exception {
public:
    explicit LException(int32_t code) : mCode(code) {}
    int32_t GetErrorCode() const { return mCode; }
    const char* what() const noexcept override { return "LException"; }

private:
    int32_t mCode;
};

// Throws 'nilP' when a required pointer is null.
template <typename T>
inline T* ThrowIfNil(T* p)
{
    if (p == nullptr)
        throw LException('nilP');
    return p;
}
