#include "shapes/ShapeObjectLists.h"

#include "port/MemoryHandles.h"

namespace {

// Frees the node chain whose head is in word `index` of the record.
int32_t FreeChainInWord(void* record, int index)
{
    NodeChain chain;
    chain.first = static_cast<ChainNode**>(record)[index];
    return NodeChainFreeAll(chain);
}

}  // namespace

int32_t ShapeObjectLists::Clear()
{
    // Which words of each chain's records head node chains of their own.
    static const int kFirstWord[3] = {0, -1, 1};
    int32_t freed = 0;
    for (int c = 0; c < 3; ++c) {
        NodeChain& chain = chains[c];
        for (NodeChainFirst(chain); chain.cursor != nullptr; NodeChainNext(chain)) {
            void* record = chain.cursor->data;
            if (record == nullptr)
                continue;
            if (kFirstWord[c] >= 0) {
                freed += FreeChainInWord(record, kFirstWord[c]);
                freed += FreeChainInWord(record, kFirstWord[c] + 1);
            }
            DisposePtr(record);
            ++freed;
        }
    }
    for (int c = 2; c >= 0; --c)
        freed += NodeChainFreeAll(chains[c]);
    name.reset();
    return freed;
}
