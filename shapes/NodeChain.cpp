/*
 * Builds, walks and frees a linked chain whose single cursor lives in the chain itself, so two
 * walks of one chain cannot be interleaved.
 */
#include "shapes/NodeChain.h"

#include <new>

namespace {

int32_t FreeNodes(ChainNode* node, ChainNode*& cursor)
{
    int32_t count = 0;
    while (node != nullptr) {
        // Read before the delete, since the node's memory is gone afterwards.
        ChainNode* next = node->next;
        if (cursor == node)
            cursor = nullptr;
        delete node;
        node = next;
        ++count;
    }
    return count;
}

}  // namespace

bool NodeChainAppend(NodeChain& chain, void* data)
{
    ChainNode* node = new (std::nothrow) ChainNode{data, nullptr};
    if (node == nullptr)
        return false;
    // Walking the links rather than the nodes lets an empty chain take the same path; each append
    // passes over the whole chain.
    ChainNode** link = &chain.first;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
    return true;
}

void* NodeChainFirst(NodeChain& chain)
{
    chain.cursor = chain.first;
    return chain.cursor != nullptr ? chain.cursor->data : nullptr;
}

void* NodeChainNext(NodeChain& chain)
{
    if (chain.cursor != nullptr)
        chain.cursor = chain.cursor->next;
    // A node holding null data looks the same as the end of the chain.
    return chain.cursor != nullptr ? chain.cursor->data : nullptr;
}

int32_t NodeChainFreeAll(NodeChain& chain)
{
    const int32_t count = FreeNodes(chain.first, chain.cursor);
    chain.first = nullptr;
    chain.cursor = nullptr;
    return count;
}

int32_t NodeChainFreeFrom(NodeChain& chain, ChainNode* node)
{
    if (node == nullptr)
        return 0;
    // Only a node of this chain: the link to it is cut first, so nothing points at freed nodes.
    ChainNode** link = &chain.first;
    while (*link != nullptr && *link != node)
        link = &(*link)->next;
    if (*link == nullptr)
        return 0;
    *link = nullptr;
    // A cursor on a node before the cut stays valid.
    return FreeNodes(node, chain.cursor);
}
