// A character string owned by value, as the host's interface hands texts over.
#pragma once
#include <cstdlib>
#include <cstring>

// Keeps its own malloc'd copy of a text, so each object frees only its own buffer. A null pointer
// inside stands for the empty text, which data() turns into "" for the other readers.
class CStr {
public:
    CStr() {}
    CStr(const char* s) { Assign(s); }
    CStr(const CStr& o) { Assign(o.data()); }
    ~CStr() { std::free(text); }
    CStr& operator=(const CStr& o)
    {
        if (this != &o)
            Assign(o.data());
        return *this;
    }
    CStr& operator=(const char* s)
    {
        Assign(s);
        return *this;
    }
    const char* data() const { return text != nullptr ? text : ""; }
    operator const char*() const { return data(); }
    int Length() const { return int(std::strlen(data())); }
    bool operator==(const char* s) const { return std::strcmp(data(), s != nullptr ? s : "") == 0; }

private:
    void Assign(const char* s)
    {
        // Copied before the old buffer is freed, so s may point into this string's own text. If
        // malloc fails, the string becomes empty.
        char* copy = nullptr;
        if (s != nullptr) {
            const size_t n = std::strlen(s) + 1;
            copy = static_cast<char*>(std::malloc(n));
            if (copy != nullptr)
                std::memcpy(copy, s, n);
        }
        std::free(text);
        text = copy;
    }
    char* text = nullptr;
};

typedef CStr TSTR;
