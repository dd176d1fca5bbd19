// The record a text shape's layout would be held in: a name and three chains of records. No part
// of the engine fills one yet; a text shape that holds one clears and frees it with itself.
//
// Records are fixed blocks (NewPtr) owned by their chain entry: those of chain 1 begin with the
// heads of two node chains of their own (words 0 and 1), those of chain 3 hold two heads in words
// 1 and 2, those of chain 2 hold no chains. A word is the size of a pointer.
#pragma once
#include "shapes/NodeChain.h"

#include <cstdint>
#include <memory>
#include <string>

class ShapeObjectLists {
public:
    ShapeObjectLists() = default;
    ~ShapeObjectLists() = default;  // Clear is the owner's call, as for the text shape
    ShapeObjectLists(const ShapeObjectLists&) = delete;
    ShapeObjectLists& operator=(const ShapeObjectLists&) = delete;

    // Frees the node chains inside the records of chains 1 and 3, every record, then the nodes
    // of chains 3, 2 and 1, and releases the name. Answers how many blocks (nodes and records)
    // were freed. A second call finds nothing to free.
    int32_t Clear();

    std::shared_ptr<const std::string> name;
    NodeChain chains[3];
};
