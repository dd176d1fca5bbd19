// Application-data chunks of animatables, and their work flags.
#include "sdk/max/Animatable.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Keeps tagged blocks of data on an animatable in a heap vector hung on its untyped appData
// pointer, which stays null until the first add. Lookup and removal scan that vector and take the
// first chunk whose three key parts all match. The blocks are owned here and released with
// std::free, so they have to come from malloc or its kin.
typedef std::vector<AppDataChunk> ChunkList;

bool SameKey(const AppDataChunk& c, Class_ID cid, SClass_ID sid, DWORD subID)
{
    return c.classID == cid && c.superClassID == sid && c.subID == subID;
}

}  // namespace

void Animatable::AddAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID, DWORD length, void* data)
{
    ChunkList* list = static_cast<ChunkList*>(appData);
    try {
        if (list == nullptr) {
            list = new ChunkList;
            appData = list;
        }
        // An existing key is not looked for: a second chunk under the same key is found only once
        // the first is removed.
        list->push_back(AppDataChunk{cid, sid, subID, length, data});
    } catch (...) {
        // The chunk belongs to the animatable once handed over, kept or not.
        std::free(data);
    }
}

// The result points into the vector, so a later add or removal can leave it dangling.
AppDataChunk* Animatable::GetAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID)
{
    ChunkList* list = static_cast<ChunkList*>(appData);
    if (list == nullptr)
        return nullptr;
    for (AppDataChunk& c : *list)
        if (SameKey(c, cid, sid, subID))
            return &c;
    return nullptr;
}

BOOL Animatable::RemoveAppDataChunk(Class_ID cid, SClass_ID sid, DWORD subID)
{
    ChunkList* list = static_cast<ChunkList*>(appData);
    if (list == nullptr)
        return FALSE;
    for (size_t i = 0; i < list->size(); ++i) {
        if (SameKey((*list)[i], cid, sid, subID)) {
            std::free((*list)[i].data);
            list->erase(list->begin() + std::ptrdiff_t(i));
            return TRUE;
        }
    }
    return FALSE;
}

void Animatable::ClearAllAppData()
{
    ChunkList* list = static_cast<ChunkList*>(appData);
    if (list == nullptr)
        return;
    for (AppDataChunk& c : *list)
        std::free(c.data);
    delete list;
    appData = nullptr;
}

int Animatable::AppDataChunkCount() const
{
    const ChunkList* list = static_cast<const ChunkList*>(appData);
    return list == nullptr ? 0 : int(list->size());
}
