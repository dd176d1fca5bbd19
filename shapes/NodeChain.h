// A singly linked chain of nodes, each carrying one data pointer, with a cursor for walking it.
// The text layout record keeps its lists in such chains. The chain owns its nodes, never the data.
#pragma once
#include <cstdint>

struct ChainNode {
    void* data;
    ChainNode* next;
};

struct NodeChain {
    ChainNode* first = nullptr;
    ChainNode* cursor = nullptr;
};

// Adds a node for data at the end of the chain; false (chain unchanged) when there is no memory.
bool NodeChainAppend(NodeChain& chain, void* data);
// Cursor := the first node; answers its data, or null for an empty chain.
void* NodeChainFirst(NodeChain& chain);
// Cursor := the node after the cursor; answers its data, or null at the end (or without a cursor).
void* NodeChainNext(NodeChain& chain);
// Frees every node; the chain is left empty. Answers how many nodes were freed.
int32_t NodeChainFreeAll(NodeChain& chain);
// Frees `node` and every node after it; the node before it becomes the last. A node that is not
// in the chain frees nothing. A cursor inside the freed part is cleared. Answers the count freed.
int32_t NodeChainFreeFrom(NodeChain& chain, ChainNode* node);
