// Parameters of an AVX instance: made by the host library (the New factories), bound to a field
// of the instance that the host keeps up to date, and added to the instance with AddParameter.
#pragma once
#include "sdk/avx/AvxHostLibrary.h"

class avxParameter {
private:
    avxParameter() = delete;
};

class avxPGroup : public avxParameter {
public:
    static avxPGroup* New(const char* name, const char* id, int32_t flags)
    {
        return AvxHost().newGroup != nullptr ? static_cast<avxPGroup*>(AvxHost().newGroup(name, id, flags)) : nullptr;
    }
};

// A double at the field address.
class avxPNumber : public avxParameter {
public:
    static avxPNumber* New(const char* name, const char* id, double* field, int32_t size, double minimum,
                           double maximum, double step, int32_t precision, int32_t flags)
    {
        return AvxHost().newNumber != nullptr
                   ? static_cast<avxPNumber*>(
                         AvxHost().newNumber(name, id, field, size, minimum, maximum, step, precision, flags))
                   : nullptr;
    }
};

// A 32-bit index into the item texts (ending with null).
class avxPList : public avxParameter {
public:
    static avxPList* New(const char* name, const char* id, int32_t* field, int32_t size, const char* const* items,
                         int32_t flags)
    {
        return AvxHost().newList != nullptr
                   ? static_cast<avxPList*>(AvxHost().newList(name, id, field, size, items, flags))
                   : nullptr;
    }
};

// A one-byte flag.
class avxPBoolean : public avxParameter {
public:
    static avxPBoolean* New(const char* name, const char* id, uint8_t* field, int32_t size)
    {
        return AvxHost().newBoolean != nullptr
                   ? static_cast<avxPBoolean*>(AvxHost().newBoolean(name, id, field, size))
                   : nullptr;
    }
};

// Three doubles red, green, blue on 0..1.
class avxPColorRGB : public avxParameter {
public:
    static avxPColorRGB* New(const char* name, const char* id, double* field, int32_t size)
    {
        return AvxHost().newColorRGB != nullptr
                   ? static_cast<avxPColorRGB*>(AvxHost().newColorRGB(name, id, field, size))
                   : nullptr;
    }
};
