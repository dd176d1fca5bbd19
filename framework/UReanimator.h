// Builds pane hierarchies from view resources ('PPob', read big-endian) through a registry of
// class IDs. The stream: a version word (2), then tagged records, each tag a four-character code:
//   'obj ' class ID (4), data length (4), the object's data: one object of a registered class;
//   'sub{' the last object (a view) holds the objects up to the matching '}sub';
//   'end.' the end of the stream.
// Each object reads at most its own data; the first object read is the top one.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <windows.h>
#undef RegisterClass  // a registry operation; the Win32 call is RegisterClassA

class LStream;
class LPane;
class LView;
class LCommander;

typedef uint32_t ClassIDT;
typedef LPane* (*ClassCreatorFunc)(LStream* stream);

class URegistrar {
public:
    static void RegisterClass(ClassIDT id, ClassCreatorFunc creator);
    static void UnregisterClass(ClassIDT id);
    static ClassCreatorFunc FindCreator(ClassIDT id);
    // Registers T under T::class_ID, made by T's stream constructor.
    template <typename T>
    static void Register()
    {
        RegisterClass(T::class_ID, [](LStream* stream) -> LPane* { return new T(stream); });
    }
};

class UReanimator {
public:
    // The hierarchy of one view resource, inside superview (or the default view) with
    // supercommander as the default commander while it is read. A missing or unreadable
    // resource raises 'nilP'; an unregistered class or a stream that ends early raises too, and
    // nothing of the hierarchy is left.
    static LPane* CreateView(int16_t resourceId, LView* superview, LCommander* supercommander);
    static LPane* ReadObjects(LStream* stream);
};
