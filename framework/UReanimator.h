// Builds pane hierarchies from view resources ('PPob', read big-endian) through a registry of
// class IDs. The stream: a version word (2), then tagged records, each tag a four-character code:
//   'obj ' class ID (4), data length (4), the object's data: one object of a registered class;
//   'dopl' class ID (4): the next 'obj ' is made as this class instead of the one it names;
//   'sub{' the last object (a view) holds the objects up to the matching '}sub';
//   'end.' the end of the stream.
// Each object reads at most its own data; the first object read is the top one. An object of a
// class that is not registered is skipped with everything inside it. Attachments in the stream go
// to the object read before them when their data asks for a host (LAttachment's stream data).
// Once everything is read, the top object and the panes inside it finish their creation
// (FinishCreate, subpanes before their view).
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <type_traits>
#include <windows.h>
#undef RegisterClass  // a registry operation; the Win32 call is RegisterClassA

class LStream;
class LPane;
class LView;
class LCommander;
class LAttachment;
class LControlImp;
class LListener;

typedef uint32_t ClassIDT;
typedef LPane* (*ClassCreatorFunc)(LStream* stream);
typedef LAttachment* (*AttachmentCreatorFunc)(LStream* stream);
// Control implementations are made with the stream of their control (which may be null for a
// control made from values); the control then initialises them.
typedef LControlImp* (*ImpCreatorFunc)(LStream* stream);

class URegistrar {
public:
    // A class ID registered again gets the new creator.
    static void RegisterClass(ClassIDT id, ClassCreatorFunc creator);
    static void RegisterClass(ClassIDT id, AttachmentCreatorFunc creator);
    static void RegisterClass(ClassIDT id, ImpCreatorFunc creator);
    static void UnregisterClass(ClassIDT id);
    static bool IsRegistered(ClassIDT id);
    static int32_t CountClasses();
    // Deletes the table; the next registration starts a new one.
    static void DisposeClasses();

    // Null when the ID is absent or names a class of another kind.
    static ClassCreatorFunc FindCreator(ClassIDT id);
    static LPane* CreatePane(ClassIDT id, LStream* stream);
    static LAttachment* CreateAttachment(ClassIDT id, LStream* stream);
    static LControlImp* CreateControlImp(ClassIDT id, LStream* stream);

    // Registers T under id (T::class_ID unless given), made by T's stream constructor.
    template <typename T>
    static void Register(ClassIDT id = T::class_ID);
};

class UReanimator {
public:
    // The hierarchy of one view resource, inside superview (or the default view) with
    // supercommander as the default commander while it is read. A missing or unreadable
    // resource raises 'nilP'; a stream that ends early raises eofErr; a top object of an
    // unregistered class raises 'nilP'. Whatever raises, nothing of the hierarchy is left.
    static LPane* CreateView(int16_t resourceId, LView* superview, LCommander* supercommander);
    static LPane* ReadObjects(LStream* stream);
    // Makes listener a listener of every broadcaster among the panes of view named by the
    // 'RidL' resource (count (2), pane IDs (4 each)); IDs not found in the view are passed
    // over. A missing resource raises 'nilP'.
    static void LinkListenerToControls(LListener* listener, LView* view, int16_t ridlId);
};

template <typename T>
void URegistrar::Register(ClassIDT id)
{
    if constexpr (std::is_base_of<LPane, T>::value)
        RegisterClass(id, ClassCreatorFunc([](LStream* stream) -> LPane* { return new T(stream); }));
    else if constexpr (std::is_base_of<LAttachment, T>::value)
        RegisterClass(id, AttachmentCreatorFunc([](LStream* stream) -> LAttachment* { return new T(stream); }));
    else
        RegisterClass(id, ImpCreatorFunc([](LStream* stream) -> LControlImp* { return new T(stream); }));
}
